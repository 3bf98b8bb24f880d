// A box file cut at every length, and a small box file with every single bit flipped, must open
// with exactly the frames before the damage, never with a wrong value.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "store/backend/vm/reliability/box_driver.h"
#include "store/backend/vm/reliability/workload.h"
#include "store/io/file.h"
#include "store/io/test_directory.h"

namespace tessel::reliability {
namespace {

// Gathers what thousands of opens write to standard output, and counts their recovery lines;
// anything else written meanwhile (a failure's message) is passed on when it ends.
class ConsoleCounter {
 public:
  ConsoleCounter() { testing::internal::CaptureStdout(); }
  ~ConsoleCounter() { finish(); }

  // How many "Recovering corrupted box." lines were written.
  std::size_t finish() {
    if (done_) return recoveries_;
    done_ = true;
    const std::string out = testing::internal::GetCapturedStdout();
    std::string rest;
    std::size_t start = 0;
    while (start < out.size()) {
      std::size_t end = out.find('\n', start);
      if (end == std::string::npos) end = out.size();
      const std::string line = out.substr(start, end - start);
      if (line == "Recovering corrupted box.") {
        ++recoveries_;
      } else {
        rest += line + "\n";
      }
      start = end + 1;
    }
    std::fputs(rest.c_str(), stdout);
    return recoveries_;
  }

 private:
  bool done_ = false;
  std::size_t recoveries_ = 0;
};

class DamagedFileTest : public ::testing::Test {
 protected:
  // Writes a box file with the workload and answers its bytes.
  Bytes writeBox(Workload& workload, int steps) {
    BoxDriver box(loop, registry, dir.path(), "source");
    box.open();
    workload.run(box, steps);
    EXPECT_EQ(failureOf(box.close()), "");
    Bytes bytes = io::readWholeFile(dir.file("source.tessel"));
    // The workload's account of the file must tile it exactly.
    std::int64_t end = 0;
    for (const FramePtr& frame : workload.framesInFile()) {
      EXPECT_EQ(frame->offset, end);
      end += *frame->length;
    }
    EXPECT_EQ(end, static_cast<std::int64_t>(bytes.size()));
    return bytes;
  }

  // Opens `bytes` as a box file; answers what it loads and the file's length afterwards.
  std::pair<Contents, std::int64_t> open(const Bytes& bytes) {
    {
      io::File f = io::File::open(dir.file("damaged.tessel"), io::File::Mode::WriteTruncate);
      f.writeAll(bytes.data(), bytes.size());
      f.close();
    }
    BoxDriver box(loop, registry, dir.path(), "damaged");
    box.open();
    Contents contents = box.contents();
    EXPECT_EQ(failureOf(box.close()), "");
    return {contents, static_cast<std::int64_t>(io::readWholeFile(dir.file("damaged.tessel")).size())};
  }

  async::EventLoop loop;
  io::TestDirectory dir;
  TypeRegistryImpl registry;
};

TEST_F(DamagedFileTest, EveryTruncationOpensWithTheFramesBeforeTheCut) {
#ifdef _WIN32
  // Under Wine every open costs tens of milliseconds: one workload's file there.
  const std::uint32_t seeds[] = {1u};
#else
  const std::uint32_t seeds[] = {1u, 2u};
#endif
  for (std::uint32_t seed : seeds) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Workload workload(seed);
    const Bytes full = writeBox(workload, 24);
    const auto& frames = workload.framesInFile();
    std::size_t whole = 0;  // frames wholly before the cut
    std::int64_t boundary = 0;
    std::size_t damagedCuts = 0;
    ConsoleCounter console;
    for (std::size_t cut = 0; cut <= full.size(); ++cut) {
      while (whole < frames.size() && frames[whole]->offset + *frames[whole]->length <= static_cast<std::int64_t>(cut)) {
        boundary = frames[whole]->offset + *frames[whole]->length;
        ++whole;
      }
      const auto [contents, length] = open(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)));
      ASSERT_EQ(contents, workload.contentsAfter(whole)) << "cut at " << cut;
      ASSERT_EQ(length, boundary) << "cut at " << cut;
      if (boundary != static_cast<std::int64_t>(cut)) ++damagedCuts;
    }
    EXPECT_EQ(console.finish(), damagedCuts) << "one recovery line for each cut inside a frame, none otherwise";
  }
}

TEST_F(DamagedFileTest, EverySingleBitFlipRecoversCleanly) {
  Workload workload(7);
  const Bytes good = writeBox(workload, 4);
  ASSERT_LT(good.size(), 500u) << "keep the file small: every bit is tried";
  const auto& frames = workload.framesInFile();
  ConsoleCounter console;
  for (std::size_t byte = 0; byte < good.size(); ++byte) {
    std::size_t hit = 0;  // the frame holding this byte
    while (frames[hit]->offset + *frames[hit]->length <= static_cast<std::int64_t>(byte)) ++hit;
    for (int bit = 0; bit < 8; ++bit) {
      Bytes flipped = good;
      flipped[byte] ^= static_cast<std::uint8_t>(1 << bit);
      const auto [contents, length] = open(flipped);
      ASSERT_EQ(contents, workload.contentsAfter(hit)) << "byte " << byte << " bit " << bit;
      ASSERT_EQ(length, frames[hit]->offset) << "byte " << byte << " bit " << bit;
    }
  }
  EXPECT_EQ(console.finish(), good.size() * 8) << "every flip is a damaged tail";
}

}  // namespace
}  // namespace tessel::reliability

// A box file cut at every length, and a small box file with every single bit flipped, must open
// with exactly the frames before the damage, never with a wrong value.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "store/backend/vm/reliability/box_driver.h"
#include "store/backend/vm/reliability/workload.h"
#include "store/io/file.h"
#include "store/io/test_directory.h"

namespace tessel::reliability {
namespace {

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
    kept.clear();
    BoxDriver box(loop, registry, dir.path(), "damaged", environment);
    box.open();
    Contents contents = box.contents();
    EXPECT_EQ(failureOf(box.close()), "");
    const auto length = static_cast<std::int64_t>(io::readWholeFile(dir.file("damaged.tessel")).size());
    if (!kept.empty()) {
      // The bytes cut off are kept beside the box file, exactly; the copy goes before the next
      // open, which would otherwise find its name taken.
      EXPECT_EQ(io::readWholeFile(kept), Bytes(bytes.begin() + length, bytes.end()));
      io::removeFile(kept);
    }
    return {contents, length};
  }

  async::EventLoop loop;
  io::TestDirectory dir;
  TypeRegistryImpl registry;
  // How many opens said "Recovering corrupted box.", the line after it that says what was cut
  // and the file the cut bytes were kept in; any other console line fails the test.
  std::size_t recoveries = 0;
  std::string lastCut;
  std::string kept;
  std::shared_ptr<Environment> environment =
      std::make_shared<Environment>(Environment::Options{.console = [this](std::string_view line) {
        if (line == "Recovering corrupted box.") {
          ++recoveries;
        } else if (line.starts_with("Cut ")) {
          lastCut = line;
        } else if (constexpr std::string_view kKept = "The cut bytes are kept in "; line.starts_with(kKept) && line.ends_with(".")) {
          kept = line.substr(kKept.size(), line.size() - kKept.size() - 1);
        } else {
          ADD_FAILURE() << "unexpected console line: " << line;
        }
      }});

  std::string cutLine(std::size_t from, std::int64_t to) const {
    return "Cut " + dir.file("damaged.tessel") + " from " + std::to_string(from) + " to " + std::to_string(to) +
           " bytes, at its first frame that could not be read.";
  }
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
    recoveries = 0;
    for (std::size_t cut = 0; cut <= full.size(); ++cut) {
      while (whole < frames.size() && frames[whole]->offset + *frames[whole]->length <= static_cast<std::int64_t>(cut)) {
        boundary = frames[whole]->offset + *frames[whole]->length;
        ++whole;
      }
      const auto [contents, length] = open(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)));
      ASSERT_EQ(contents, workload.contentsAfter(whole)) << "cut at " << cut;
      ASSERT_EQ(length, boundary) << "cut at " << cut;
      if (boundary != static_cast<std::int64_t>(cut)) {
        ++damagedCuts;
        ASSERT_EQ(lastCut, cutLine(cut, boundary));
      }
    }
    EXPECT_EQ(recoveries, damagedCuts) << "one recovery line for each cut inside a frame, none otherwise";
  }
}

TEST_F(DamagedFileTest, EverySingleBitFlipRecoversCleanly) {
  Workload workload(7);
  const Bytes good = writeBox(workload, 4);
  ASSERT_LT(good.size(), 500u) << "keep the file small: every bit is tried";
  const auto& frames = workload.framesInFile();
  recoveries = 0;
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
  EXPECT_EQ(recoveries, good.size() * 8) << "every flip is a damaged tail";
}

}  // namespace
}  // namespace tessel::reliability

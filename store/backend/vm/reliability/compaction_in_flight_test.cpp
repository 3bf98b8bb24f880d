// Compactions with batches still in flight around them. A compaction keeps, for every key, the
// newest frame that is in the file when the compaction runs: a batch queued before it may still
// fail, and a batch queued after it is not written yet, so neither may take the place of the
// frame it replaced. After each compaction, what memory holds must be what the file holds.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "async/run_until.h"
#include "store/backend/vm/reliability/box_driver.h"
#include "store/binary/frame_helper.h"
#include "store/io/file.h"
#include "store/io/test_directory.h"

namespace tessel::reliability {
namespace {

class InjectedFailure : public std::runtime_error {
 public:
  InjectedFailure() : std::runtime_error("injected failure") {}
};


FramePtr put(Key key, Value value) { return std::make_shared<Frame>(std::move(key), std::move(value)); }

std::string outcome(async::EventLoop& loop, const async::Future<void>& future) {
  try {
    async::runUntil(loop, future);
  } catch (...) {
    return failureOf(std::current_exception());
  }
  return "";
}

class CompactionInFlightTest : public ::testing::Test {
 protected:
  // The box file as a fresh open would load it, without taking the box's lock.
  Contents fileContents(const std::string& path) {
    const Bytes bytes = io::readWholeFile(path);
    std::vector<FramePtr> frames;
    EXPECT_EQ(FrameHelper::framesFromBytes(bytes, registry, frames), -1) << "the box file has a damaged tail";
    Keystore keystore;
    for (const FramePtr& frame : frames) keystore.load(frame);
    return contentsOf(keystore);
  }

  async::EventLoop loop;
  TypeRegistryImpl registry;
};

TEST_F(CompactionInFlightTest, MemoryAndFileAgreeAfterEachCompaction) {
  struct Case {
    const char* name;
    bool failingBeforeRequest;  // else queued right after the compaction request
    bool deletion;              // the failing batch removes "k" instead of replacing it
  };
  const Case cases[] = {
      {"a failing value frame queued before the request", true, false},
      {"a failing deletion queued before the request", true, true},
      {"a failing value frame queued after the request", false, false},
      {"a failing deletion queued after the request", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    io::TestDirectory dir;
    // Fails the write of the box file that the case names (counting from 1), once armed.
    std::atomic<bool> armed{false};
    std::atomic<int> boxFileWrites{0};
    const int failingWrite = c.failingBeforeRequest ? 1 : 2;
    auto environment = std::make_shared<Environment>(Environment::Options{
        .faults = [&](io::Operation op, const std::string& path) {
          if (armed && op == io::Operation::Write && path.ends_with(".tessel") && ++boxFileWrites == failingWrite) {
            throw InjectedFailure();
          }
        }});
    BoxDriver box(loop, registry, dir.path(), "box", environment);
    box.open();
    for (FramePtr frame : {put("k", "old"), put("x", 1), put("x", 2)}) ASSERT_EQ(failureOf(box.write({frame})), "");

    FramePtr failing = c.deletion ? std::make_shared<Frame>(Frame::makeDeleted("k")) : put("k", "new");
    async::Future<void> failed;
    async::Future<void> succeeded;
    async::Future<void> compacted;
    {
      armed = true;
      if (c.failingBeforeRequest) {
        failed = box.startWrite({failing});
        compacted = box.startCompact();
        succeeded = box.startWrite({put("y", 3)});
      } else {
        succeeded = box.startWrite({put("y", 3)});
        compacted = box.startCompact();
        failed = box.startWrite({failing});
      }
      EXPECT_EQ(outcome(loop, failed), "injected failure");
      EXPECT_EQ(outcome(loop, compacted), "");
      EXPECT_EQ(outcome(loop, succeeded), "");
      loop.runUntilIdle();
      armed = false;
    }
    const Contents expected = {{"'k", Value("old")}, {"'x", Value(2)}, {"'y", Value(3)}};
    EXPECT_EQ(box.contents(), expected);
    EXPECT_EQ(fileContents(box.boxPath()), expected);

    // A second compaction copies from the offsets the first one gave.
    ASSERT_EQ(failureOf(box.write({put("x", 4)})), "");
    ASSERT_EQ(failureOf(box.compact()), "");
    EXPECT_EQ(fileContents(box.boxPath()), box.contents());
    const Contents memory = box.contents();
    ASSERT_EQ(failureOf(box.close()), "");

    BoxDriver reopened(loop, registry, dir.path(), "box");
    reopened.open();
    EXPECT_EQ(reopened.contents(), memory);
    EXPECT_EQ(failureOf(reopened.close()), "");
  }
}

}  // namespace
}  // namespace tessel::reliability

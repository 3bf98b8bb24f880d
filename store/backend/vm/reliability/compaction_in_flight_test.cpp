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

// Fails the n-th write of any file, counting from 1.
class FailNthWrite {
 public:
  explicit FailNthWrite(int n) {
    io::setFaultHookForTesting([this, n](io::Operation op) {
      if (op == io::Operation::Write && ++writes_ == n) throw InjectedFailure();
    });
  }
  ~FailNthWrite() { io::setFaultHookForTesting({}); }

 private:
  std::atomic<int> writes_{0};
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
    Keystore keystore;
    EXPECT_EQ(FrameHelper::framesFromBytes(bytes, keystore, registry), -1) << "the box file has a damaged tail";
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
    BoxDriver box(loop, registry, dir.path(), "box");
    box.open();
    for (FramePtr frame : {put("k", "old"), put("x", 1), put("x", 2)}) ASSERT_EQ(failureOf(box.write({frame})), "");

    FramePtr failing = c.deletion ? std::make_shared<Frame>(Frame::makeDeleted("k")) : put("k", "new");
    async::Future<void> failed;
    async::Future<void> succeeded;
    async::Future<void> compacted;
    {
      // The compaction writes its file once, so the failing batch's write is the first or the
      // third of all writes.
      FailNthWrite plan(c.failingBeforeRequest ? 1 : 3);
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

// File operations that fail, one at a time or from some point on, during writes, compaction and
// close; and compactions interrupted around the rename. After a reopen, what the box held in
// memory and what the file holds must agree, and writing must go on.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "store/backend/vm/reliability/box_driver.h"
#include "store/backend/vm/reliability/workload.h"
#include "store/backend/vm/storage_backend_vm.h"
#include "store/io/file.h"
#include "store/io/test_directory.h"

namespace tessel::reliability {
namespace {

class InjectedFailure : public std::runtime_error {
 public:
  InjectedFailure() : std::runtime_error("injected failure") {}
};

// Console lines are not what these tests look at.
void ignoreLine(std::string_view) {}

// An environment that counts file operations and fails the chosen one, once or from then on.
class FaultPlan {
 public:
  FaultPlan(long failAt, bool persistent)
      : failAt_(failAt),
        persistent_(persistent),
        environment_(std::make_shared<Environment>(Environment::Options{
            .faults =
                [this](io::Operation, const std::string&) {
                  const long n = ++count_;
                  if (n == failAt_ || (persistent_ && n > failAt_)) throw InjectedFailure();
                },
            .console = ignoreLine})) {}
  long count() const { return count_; }
  const std::shared_ptr<Environment>& environment() const { return environment_; }

 private:
  std::atomic<long> count_{0};
  long failAt_;
  bool persistent_;
  std::shared_ptr<Environment> environment_;
};

class FailingOperationsTest : public ::testing::Test {
 protected:
  // A box with some content, written without faults.
  void seed() {
    BoxDriver box(loop, registry, dir.path(), "box");
    box.open();
    Workload(11).run(box, 12);
    ASSERT_EQ(failureOf(box.close()), "");
  }

  // Writes, compactions and a close, recording what memory holds at the end and the batches
  // whose writes failed.
  void runScenario(const FaultPlan& plan, Contents* memory, std::vector<std::vector<FramePtr>>* failedBatches) {
    BoxDriver box(loop, registry, dir.path(), "box", plan.environment());
    try {
      box.open();
    } catch (const std::exception&) {
      *memory = before;
      return;
    }
    std::mt19937 random(5);
    for (int round = 0; round < 3; ++round) {
      for (int i = 0; i < 3; ++i) {
        std::vector<FramePtr> batch = randomBatch(random, box.keystore());
        if (box.write(batch)) failedBatches->push_back(batch);
      }
      box.compact();
    }
    *memory = box.contents();
    box.close();
  }

  Contents reopen() {
    BoxDriver box(loop, registry, dir.path(), "box", quiet);
    box.open();
    Contents contents = box.contents();
    // Writing goes on after whatever happened.
    std::vector<FramePtr> more = {std::make_shared<Frame>(Key("after"), Value(1))};
    EXPECT_EQ(failureOf(box.write(more)), "");
    EXPECT_EQ(failureOf(box.close()), "");
    return contents;
  }

  async::EventLoop loop;
  io::TestDirectory dir;
  TypeRegistryImpl registry;
  Contents before;
  std::shared_ptr<Environment> quiet = std::make_shared<Environment>(Environment::Options{.console = ignoreLine});
};

TEST_F(FailingOperationsTest, MemoryAndFileAgreeWhicheverOperationFails) {
  seed();
  {
    BoxDriver box(loop, registry, dir.path(), "box");
    box.open();
    before = box.contents();
    box.close();
  }
  const Bytes seeded = io::readWholeFile(dir.file("box.tessel"));
  long operations;
  {
    FaultPlan counting(-1, false);
    Contents memory;
    std::vector<std::vector<FramePtr>> failed;
    runScenario(counting, &memory, &failed);
    operations = counting.count();
    ASSERT_TRUE(failed.empty());
  }
  ASSERT_GT(operations, 40);

  for (bool persistent : {false, true}) {
    for (long n = 1; n <= operations; ++n) {
      SCOPED_TRACE((persistent ? "from operation " : "only operation ") + std::to_string(n));
      {
        io::File f = io::File::open(dir.file("box.tessel"), io::File::Mode::WriteTruncate);
        f.writeAll(seeded.data(), seeded.size());
        f.close();
      }
      Contents memory;
      std::vector<std::vector<FramePtr>> failed;
      {
        FaultPlan plan(n, persistent);
        runScenario(plan, &memory, &failed);
      }
      const Contents file = reopen();
      if (file == memory) continue;
      // The one disagreement the format cannot rule out: a batch whose append failed and whose
      // cut-back failed too, when complete frames of it reached the file before the failure.
      // Only a persistent failure does that.
      bool prefixOfFailedBatch = false;
      for (const auto& batch : persistent ? failed : std::vector<std::vector<FramePtr>>{}) {
        Contents withPrefix = memory;
        for (const FramePtr& frame : batch) {
          applyFrame(withPrefix, *frame);
          prefixOfFailedBatch = prefixOfFailedBatch || withPrefix == file;
        }
      }
      ASSERT_TRUE(prefixOfFailedBatch) << "memory and file disagree";
      // The box in memory is gone; what counts from here on is the file.
    }
  }
}

TEST_F(FailingOperationsTest, ACompactionInterruptedAroundTheRenameLosesNothing) {
  struct Case {
    const char* name;
    io::Operation interruptAt;
    int occurrence;  // which occurrence of that operation within the compaction fails
    const char* failure;  // the compaction's, "" for none
  };
  // The compaction's own operations, in order: flushing the new file, closing it, renaming it
  // over the box file, flushing the directory, re-opening the box file and reading its length.
  // A directory that cannot be flushed is no failure: the rename is done. Whatever fails, the
  // next write opens the box file again and learns its length first.
  const Case cases[] = {
      {"before the rename: flushing the compaction file", io::Operation::Sync, 1, "injected failure"},
      {"before the rename: the rename itself", io::Operation::Rename, 1, "injected failure"},
      {"after the rename: flushing the directory", io::Operation::SyncDirectory, 1, ""},
      {"after the rename: re-opening the box file", io::Operation::Open, 2, "injected failure"},
      {"after the rename: reading the new box file's length", io::Operation::Size, 1, "injected failure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    io::TestDirectory here;
    Contents memory;
    {
      // Armed once the box holds its content: then the chosen operation fails.
      std::atomic<bool> armed{false};
      std::atomic<int> seen{0};
      auto environment = std::make_shared<Environment>(Environment::Options{
          .faults = [&](io::Operation op, const std::string&) {
            if (armed && op == c.interruptAt && ++seen == c.occurrence) throw InjectedFailure();
          }});
      BoxDriver box(loop, registry, here.path(), "box", environment);
      box.open();
      Workload(3).run(box, 20);
      std::vector<FramePtr> overwrite = {std::make_shared<Frame>(Key(1), Value("x")), std::make_shared<Frame>(Key(1), Value("y"))};
      ASSERT_EQ(failureOf(box.write(overwrite)), "");
      memory = box.contents();
      armed = true;
      const std::string failure = failureOf(box.compact());
      armed = false;
      EXPECT_EQ(failure, c.failure);
      EXPECT_EQ(failureOf(box.write({std::make_shared<Frame>(Key("after"), Value(2))})), "");
      memory = box.contents();
      box.close();
    }
    BoxDriver box(loop, registry, here.path(), "box");
    box.open();
    EXPECT_EQ(box.contents(), memory);
    EXPECT_FALSE(io::exists(here.file("box.tesselc")));
    EXPECT_EQ(failureOf(box.close()), "");
  }
}

TEST_F(FailingOperationsTest, ACompactionFileWithoutItsBoxFileIsRestored) {
  Contents memory;
  {
    BoxDriver box(loop, registry, dir.path(), "box");
    box.open();
    Workload(4).run(box, 20);
    memory = box.contents();
    ASSERT_EQ(failureOf(box.close()), "");
  }
  // The state a crash leaves between removing the old box file and renaming the new one, where
  // a platform's replacing rename is not atomic.
  io::renameReplacing(dir.file("box.tessel"), dir.file("box.tesselc"));
  std::vector<std::string> console;
  auto environment = std::make_shared<Environment>(
      Environment::Options{.console = [&console](std::string_view line) { console.emplace_back(line); }});
  BoxDriver box(loop, registry, dir.path(), "box", environment);
  box.open();
  EXPECT_EQ(console, std::vector<std::string>{"Restoring compacted file."});
  EXPECT_EQ(box.contents(), memory);
  EXPECT_EQ(failureOf(box.close()), "");
}

}  // namespace
}  // namespace tessel::reliability

// A child process writing batches is killed with SIGKILL at random moments (the seed is printed;
// LIRRA_TEST_SEED replays it). No batch whose write had completed may be lost, and the box always
// reopens. POSIX only.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "store/backend/vm/reliability/box_driver.h"
#include "store/backend/vm/reliability/child_process.h"
#include "store/io/test_directory.h"
#include "testing/child_process.h"
#include "testing/seed.h"
#include "testing/wait_until.h"

namespace tessel::reliability {
namespace {

// A started child, its output in a file beside the box.
class Child {
 public:
  Child(const std::string& dir, int run)
      : process_(childExecutable(), {"crash", dir, std::to_string(run)}, {}, dir + "/child.out") {}

  // Waits until `count` acknowledgements have come; answers the last one, or -1 when the child
  // ended or stayed silent for a minute.
  int awaitAcks(int count) {
    const bool came = lirra::testing::waitUntil(
        [&] { return lastAck() + 1 >= count || !process_.running(); }, std::chrono::minutes(1),
        std::chrono::milliseconds(1));
    const int last = lastAck();
    return came && last + 1 >= count ? last : -1;
  }

  // Kills the child; answers the batches acknowledged by then.
  int kill() {
    process_.kill();
    return lastAck();
  }

 private:
  int lastAck() const {
    std::istringstream lines(process_.output());
    int acked = -1;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("acked ", 0) == 0) acked = std::atoi(line.c_str() + 6);
    }
    return acked;
  }

  lirra::testing::ChildProcess process_;
};

TEST(Crash, NoAcknowledgedBatchIsLostWhenTheWriterIsKilled) {
  const char* longRun = std::getenv("LIRRA_LONG");
  const int trials = longRun != nullptr && std::string(longRun) == "1" ? 2000 : 200;
  std::mt19937 random(static_cast<std::mt19937::result_type>(lirra::testing::testSeed()));
  async::EventLoop loop;
  TypeRegistryImpl registry;
  io::TestDirectory dir;
  // Runs share one box, so each run also starts from whatever the last kill left behind.
  for (int run = 0; run < trials; ++run) {
    const int waitFor = std::uniform_int_distribution<int>(0, 24)(random);
    const int thenMicroseconds = std::uniform_int_distribution<int>(0, 3000)(random);
    int acked;
    {
      Child child(dir.path(), run);
      ASSERT_GE(child.awaitAcks(waitFor), waitFor - 1) << "run " << run << ": the child stopped early";
      // A random extra moment, so the kill lands anywhere inside a write or a compaction.
      std::this_thread::sleep_for(std::chrono::microseconds(thenMicroseconds));
      acked = child.kill();
    }
    // A kill mid-write leaves a damaged tail: its recovery line is expected, not looked at.
    BoxDriver box(loop, registry, dir.path(), "crash",
                  std::make_shared<Environment>(Environment::Options{.console = [](std::string_view) {}}));
    box.open();
    const Contents contents = box.contents();
    for (int batch = 0; batch <= acked; ++batch) {
      for (int i = 0; i < kCrashBatchSize; ++i) {
        const auto found = contents.find("'" + crashKey(run, batch, i));
        if (batch + kCrashDeleteDistance <= acked) {
          // Deleted by an acknowledged batch.
          ASSERT_EQ(found, contents.end()) << "run " << run << ": batch " << batch << " came back";
        } else if (batch + kCrashDeleteDistance > acked + 1) {
          // No batch that deletes it can have been written.
          ASSERT_NE(found, contents.end()) << "run " << run << ": acknowledged batch " << batch << " lost";
          ASSERT_EQ(found->second, Value(batch));
        }
      }
    }
    ASSERT_EQ(failureOf(box.close()), "");
  }
}

}  // namespace
}  // namespace tessel::reliability

/*
 * Drives the queue by hand, with no event loop. The steps only append to a log, and the test
 * itself calls `next`, both to start an idle queue and to say that a step has ended. The log then
 * shows which steps have started, and in what order.
 */
#include "store/backend/vm/read_write_sync.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessel {
namespace {

TEST(ReadWriteSync, OnlyTheStepQueuedOnAnIdleQueueAsksToBeStarted) {
  ReadWriteSync sync;
  std::vector<std::string> log;
  EXPECT_TRUE(sync.queue([&] { log.push_back("a"); }));
  EXPECT_FALSE(sync.queue([&] { log.push_back("b"); }));
  EXPECT_TRUE(log.empty()) << "queueing runs nothing";
  EXPECT_TRUE(sync.busy());

  sync.next();
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
  EXPECT_FALSE(sync.queue([&] { log.push_back("c"); })) << "a step is running: the new one waits its turn";
  // Ends "a" and starts "b"; the call after it ends "b" and starts "c".
  sync.next();
  sync.next();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(sync.busy()) << "the last step has not ended yet";
  // Finds nothing queued, so it only marks the queue idle.
  sync.next();
  EXPECT_FALSE(sync.busy());
  EXPECT_TRUE(sync.queue([&] { log.push_back("d"); })) << "idle again: the next step asks to be started";
}

// Steps that end later, out of the order their work comes back in, still start one at a time in
// the order they were queued.
TEST(ReadWriteSync, AStepStartsOnlyOnceTheOneBeforeItHasEnded) {
  ReadWriteSync sync;
  std::vector<std::string> log;
  for (const char* name : {"w1", "w2", "rw", "w3"}) {
    (void)sync.queue([&log, name] { log.push_back(std::string("start ") + name); });
  }
  sync.next();
  EXPECT_EQ(log, (std::vector<std::string>{"start w1"}));
  sync.next();
  EXPECT_EQ(log.back(), "start w2");
  // Started steps have left the deque, so only rw and w3 count.
  EXPECT_EQ(sync.queued(), 2u);
  sync.next();
  sync.next();
  EXPECT_EQ(log, (std::vector<std::string>{"start w1", "start w2", "start rw", "start w3"}));
  EXPECT_EQ(sync.queued(), 0u);
}

}  // namespace
}  // namespace tessel

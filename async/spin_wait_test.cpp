#include "async/spin_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace async {
namespace {

using namespace std::chrono_literals;

// Each case runs on a thread of its own: what a thread has learnt about spinning is its own.
template <class F>
void onFreshThread(F body) {
  std::thread thread(body);
  thread.join();
}

// How many times a wait asked its condition, which never holds: once when the wait skipped its
// spin, many times when it spun.
int asksOfAFailedWait() {
  int asks = 0;
  EXPECT_FALSE(spinUntil([&asks] { return ++asks < 0; }, 1us));
  return asks;
}

TEST(SpinUntil, ASpinThatRunsOutSkipsTheNextWaitsTwiceAsManyEachTimeUpToTheCap) {
  onFreshThread([] {
    // After each spin that ran out, the number of waits that only ask once.
    const std::vector<unsigned> skipped = {1, 2, 4, 8, 16, 32, 64, 64};
    for (const unsigned expected : skipped) {
      EXPECT_GT(asksOfAFailedWait(), 1) << "a spin before skipping " << expected;
      for (unsigned i = 0; i < expected; ++i) EXPECT_EQ(asksOfAFailedWait(), 1) << "skip " << i << " of " << expected;
    }
    EXPECT_EQ(kMaxSkippedSpins, 64u);
  });
}

TEST(SpinUntil, ASpinThatPaysStartsTheCountAgain) {
  onFreshThread([] {
    EXPECT_GT(asksOfAFailedWait(), 1);
    EXPECT_EQ(asksOfAFailedWait(), 1);
    EXPECT_GT(asksOfAFailedWait(), 1);
    EXPECT_EQ(asksOfAFailedWait(), 1);
    EXPECT_EQ(asksOfAFailedWait(), 1);
    // Answered at once: the spin paid, so the next spin that runs out skips one wait again, not four.
    EXPECT_TRUE(spinUntil([] { return true; }, 10s));
    EXPECT_GT(asksOfAFailedWait(), 1);
    EXPECT_EQ(asksOfAFailedWait(), 1);
    EXPECT_GT(asksOfAFailedWait(), 1);
  });
}

TEST(SpinUntil, AnAnswerThatComesOnlyAfterTheBudgetDidNotPay) {
  onFreshThread([] {
    // The spinner lost its processor for longer than the budget, as on a machine with more
    // runnable threads than processors: the answer is taken, but the next wait does not spin.
    EXPECT_TRUE(spinUntil(
        [] {
          std::this_thread::sleep_for(2ms);
          return true;
        },
        100us));
    EXPECT_EQ(asksOfAFailedWait(), 1);
    EXPECT_GT(asksOfAFailedWait(), 1);
  });
}

}  // namespace
}  // namespace async

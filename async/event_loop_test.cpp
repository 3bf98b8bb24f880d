/*
 * Checks the loop's promises by running small tasks that append letters to a string or numbers to
 * a vector, then comparing the result with the expected order. Tests of timer order read a
 * hand-moved clock, so no real time passes; others use real threads and short sleeps to show that
 * a sleeping loop is woken. The later groups drive the loop from a foreign sleep through the wake
 * hook, drain it while work is outstanding elsewhere, and destroy it with work still queued.
 */
#include "async/event_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace async {
namespace {

using namespace std::chrono_literals;

// The time source captures `this`, so the clock must stay in place and outlive the loop; the tests
// declare it before the loop for that reason.
struct ManualClock {
  EventLoop::TimePoint now{};
  EventLoop::TimeSource source() {
    return [this] { return now; };
  }
};

TEST(EventLoop, PostedTaskNeverRunsInsideThePostingCall) {
  EventLoop loop;
  bool ran = false;
  loop.post([&] { ran = true; });
  EXPECT_FALSE(ran);
  EXPECT_EQ(loop.runUntilIdle(), 1u);
  EXPECT_TRUE(ran);
}

TEST(EventLoop, TasksRunInPostingOrderIncludingThosePostedWhileRunning) {
  EventLoop loop;
  std::string order;
  loop.post([&] {
    order += 'a';
    // Posted while 'b' and 'c' are already queued, so it lands behind them and the result is
    // "abcd".
    loop.post([&] { order += 'd'; });
    EXPECT_EQ(order, "a");  // not run inline
  });
  loop.post([&] { order += 'b'; });
  loop.post([&] { order += 'c'; });
  loop.runUntilIdle();
  EXPECT_EQ(order, "abcd");
}

TEST(EventLoop, TimersRunInDeadlineOrderTiesInPostingOrder) {
  ManualClock clock;
  EventLoop loop(clock.source());
  std::string order;
  loop.postAfter(30ms, [&] { order += '3'; });
  loop.postAfter(10ms, [&] { order += 'a'; });
  loop.postAfter(20ms, [&] { order += '2'; });
  loop.postAfter(10ms, [&] { order += 'b'; });
  loop.postAfter(10ms, [&] { order += 'c'; });
  // The clock has not moved and the earliest deadline is 10ms away, so nothing is due.
  loop.runUntilIdle();
  EXPECT_EQ(order, "");
  clock.now += 10ms;
  loop.runUntilIdle();
  EXPECT_EQ(order, "abc");
  // The jump makes the 20ms and 30ms timers due together; the deadline still decides, although '3'
  // was posted first.
  clock.now += 1h;
  loop.runUntilIdle();
  EXPECT_EQ(order, "abc23");
}

TEST(EventLoop, CancelledTimerNeverRuns) {
  ManualClock clock;
  EventLoop loop(clock.source());
  bool ran = false;
  auto id = loop.postAfter(5ms, [&] { ran = true; });
  EXPECT_TRUE(loop.cancelTimer(id));
  EXPECT_FALSE(loop.cancelTimer(id));
  clock.now += 1s;
  loop.runUntilIdle();
  EXPECT_FALSE(ran);
}

TEST(EventLoop, TimerReArmingForNowDoesNotStarveRunUntilIdle) {
  ManualClock clock;
  EventLoop loop(clock.source());
  int runs = 0;
  std::function<void()> rearm = [&] {
    // The closure refers to `rearm` by reference, so `rearm` must live until the last run. Runs 1
    // to 4 arm a new timer that is due at once, and run 5 does not, which ends the loop at 5.
    if (++runs < 5) loop.postAfter(0ms, rearm);
  };
  loop.postAfter(0ms, rearm);
  loop.runUntilIdle();
  EXPECT_EQ(runs, 5);
}

TEST(EventLoop, RunSleepsUntilWorkArrivesFromAnotherThreadAndStops) {
  EventLoop loop;
  std::vector<int> seen;
  std::thread producer([&] {
    // `i` is captured by value because the producer goes on counting. `seen` needs no lock: tasks
    // touch it only on the loop's thread, and the test reads it there after `run` returns.
    for (int i = 0; i < 100; ++i) loop.post([&seen, i] { seen.push_back(i); });
    // The stop travels as a task, so it queues behind the 100 numbers. Calling `stop` directly
    // from the producer could end `run` before they had all run.
    loop.post([&] { loop.stop(); });
  });
  loop.run();
  producer.join();
  ASSERT_EQ(seen.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
}

TEST(EventLoop, RunWakesForARealTimer) {
  EventLoop loop;
  bool fired = false;
  loop.postAfter(5ms, [&] {
    fired = true;
    loop.stop();
  });
  loop.run();
  EXPECT_TRUE(fired);
}

TEST(EventLoop, StopLeavesTheRestOfThePassQueuedInOrder) {
  EventLoop loop;
  std::string order;
  loop.post([&] {
    order += 'a';
    loop.stop();
  });
  // Already queued when the stop is requested, so 'b' and 'c' stay in place and the later 'd' goes
  // behind them.
  loop.post([&] { order += 'b'; });
  loop.post([&] { order += 'c'; });
  loop.run();
  EXPECT_EQ(order, "a");
  loop.post([&] { order += 'd'; });
  loop.runUntilIdle();
  EXPECT_EQ(order, "abcd");
}

// What happens to a task or timer that throws, with and without a failure handler: the work
// queued behind it is neither lost nor reordered either way.
TEST(EventLoop, AnEscapingExceptionLeavesTheRunWithoutLosingTheRestOrEndsAtTheHandler) {
  for (const bool handled : {false, true}) {
    SCOPED_TRACE(handled ? "with a handler" : "without a handler");
    ManualClock clock;
    EventLoop loop(clock.source());
    std::vector<std::string> failures;
    if (handled) {
      loop.setFailureHandler([&](std::exception_ptr error) {
        try {
          std::rethrow_exception(error);
        } catch (const std::runtime_error& e) {
          failures.emplace_back(e.what());
        }
      });
    }
    std::string order;
    auto owned = std::make_shared<int>(0);
    // The failing task becomes the sole owner of the integer, so expiry of this pointer proves
    // that the task's closure was destroyed.
    std::weak_ptr<int> failedTask = owned;
    loop.postAfter(5ms, [&] {
      order += 't';
      throw std::runtime_error("timer");
    });
    loop.postAfter(5ms, [&] { order += 'u'; });
    loop.post([&, owned = std::move(owned)] {
      order += 'a';
      throw std::runtime_error("task");
    });
    loop.post([&] { order += 'b'; });
    loop.post([&] { order += 'c'; });

    if (handled) {
      // The failed task counts too: 'a', 'b' and 'c' make 3. The timers are not due yet.
      EXPECT_EQ(loop.runUntilIdle(), 3u);
    } else {
      // The exception ends this call after 'a'; the second call picks up 'b' and 'c'.
      EXPECT_THROW(loop.runUntilIdle(), std::runtime_error);
      EXPECT_EQ(order, "a");
      EXPECT_TRUE(loop.hasPendingWork());
      loop.runUntilIdle();
    }
    EXPECT_EQ(order, "abc");
    EXPECT_TRUE(failedTask.expired()) << "the failed task is destroyed";

    clock.now += 5ms;
    if (handled) {
      loop.runUntilIdle();
    } else {
      // Both timers are due at the same moment, yet the throw from 't' must leave 'u' queued for
      // the next call.
      EXPECT_THROW(loop.runUntilIdle(), std::runtime_error);
      EXPECT_EQ(order, "abct");
      loop.runUntilIdle();
    }
    EXPECT_EQ(order, "abctu");
    const std::vector<std::string> expected = handled ? std::vector<std::string>{"task", "timer"} : std::vector<std::string>{};
    EXPECT_EQ(failures, expected);
  }
}

TEST(EventLoop, RunGoesOnAfterAHandledFailureUntilStopped) {
  EventLoop loop;
  int failures = 0;
  loop.setFailureHandler([&](std::exception_ptr) { ++failures; });
  std::string order;
  loop.post([&] { throw std::logic_error("first"); });
  loop.post([&] { order += 'a'; });
  loop.postAfter(1ms, [&] {
    order += 'b';
    // The stop comes before the throw, so `run` must both hand the exception to the handler and
    // still return.
    loop.stop();
    throw std::logic_error("second");
  });
  loop.run();
  EXPECT_EQ(order, "ab");
  EXPECT_EQ(failures, 2);
}

// A driver with its own sleep, as the platform thread sleeps in the window system's wait: the
// hook wakes it, it takes a turn, and it bounds its sleep by the next timer.
class Driver {
 public:
  // The hook captures `this` and runs on whichever thread posts, so the flag and the counter are
  // guarded by the mutex.
  explicit Driver(EventLoop& loop) : loop_(loop) {
    loop_.setWakeHook([this] {
      {
        std::lock_guard lock(mutex_);
        woken_ = true;
        ++wakes_;
      }
      changed_.notify_one();
    });
  }
  // The hook must go before the mutex and the condition variable do, and the loop must outlive the
  // driver.
  ~Driver() { loop_.setWakeHook({}); }

  // Sleeps until woken or the next timer is due, then takes one turn; until `done` holds.
  void driveUntil(const std::function<bool()>& done) {
    while (!done()) {
      std::unique_lock lock(mutex_);
      // `nextDeadline` is TimePoint::max() without timers, so the 10s cap keeps the wait finite. A
      // wake that came before the wait is not lost, since the predicate finds `woken_` already
      // set.
      changed_.wait_until(lock, std::min(loop_.nextDeadline(), EventLoop::Clock::now() + 10s),
                          [this] { return woken_; });
      // Cleared before the turn, so that a post made during the turn sets it again and the next
      // wait returns at once. Clearing it afterwards would lose that wake.
      woken_ = false;
      // Tasks run by the turn may post, which calls the hook on this same thread; holding the
      // mutex here would deadlock.
      lock.unlock();
      loop_.runReady();
    }
  }
  int wakes() {
    std::lock_guard lock(mutex_);
    return wakes_;
  }

 private:
  EventLoop& loop_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool woken_ = false;
  int wakes_ = 0;
};

TEST(EventLoopDrivenFromOutside, TheHookWakesTheDriverForPostsTimersAndStops) {
  EventLoop loop;
  Driver driver(loop);
  std::vector<int> seen;
  bool timerFired = false;
  std::thread producer([&] {
    for (int i = 0; i < 50; ++i) loop.post([&seen, i] { seen.push_back(i); });
    loop.postAfter(5ms, [&] { timerFired = true; });
  });
  driver.driveUntil([&] { return seen.size() == 50 && timerFired; });
  producer.join();
  for (int i = 0; i < 50; ++i) EXPECT_EQ(seen[i], i);
  EXPECT_GE(driver.wakes(), 2);  // at least one post and the timer

  // The producer has been joined, so nobody else can raise the count and the single stop accounts
  // for exactly one wake.
  const int before = driver.wakes();
  loop.stop();
  EXPECT_EQ(driver.wakes(), before + 1);
  // The stop was meant for the driver's turn; it does not keep the next turn from running.
  bool ran = false;
  loop.post([&] { ran = true; });
  driver.driveUntil([&] { return ran; });
}

TEST(EventLoopDrivenFromOutside, ATurnRunsWhatWasReadyAndLeavesWhatItPostsForTheNext) {
  ManualClock clock;
  EventLoop loop(clock.source());
  std::string order;
  loop.post([&] {
    order += 'a';
    loop.post([&] { order += 'c'; });
  });
  loop.post([&] { order += 'b'; });
  loop.postAfter(10ms, [&] { order += 't'; });
  // Counts 'a' and 'b' only: 'c' is posted during the turn and waits, and the timer is not due.
  EXPECT_EQ(loop.runReady(), 2u);
  EXPECT_EQ(order, "ab");
  EXPECT_EQ(loop.nextDeadline(), clock.now + 10ms);
  clock.now += 10ms;
  // The due timer runs ahead of 'c', although 'c' was already queued, giving "abtc".
  EXPECT_EQ(loop.runReady(), 2u);
  EXPECT_EQ(order, "abtc");
  EXPECT_EQ(loop.runReady(), 0u);
}

TEST(EventLoopDrivenFromOutside, RunWakesItselfAndLeavesTheHookAlone) {
  EventLoop loop;
  std::atomic<int> hooked{0};
  loop.setWakeHook([&] { ++hooked; });
  loop.post([&] {
    // Joining inside the task guarantees that the other thread posts while `run` is driving, the
    // case in which the hook must stay silent.
    std::thread([&] { loop.post([&] { loop.stop(); }); }).join();
  });
  // Read after the first post, which was made outside `run` and may therefore call the hook.
  const int beforeRun = hooked.load();
  loop.run();
  EXPECT_EQ(hooked.load(), beforeRun);
  loop.setWakeHook({});
  loop.post([] {});
  EXPECT_EQ(hooked.load(), beforeRun);
}

TEST(EventLoopSettling, WakesWhenTheLastMarkOfWorkElsewhereGoes) {
  EventLoop loop;
  std::vector<std::string> done;
  auto first = std::make_shared<PendingWork>(loop.ref().expectWork());
  auto second = std::make_shared<PendingWork>(loop.ref().expectWork());
  // Work elsewhere answers by posting back and then releasing its mark; the last one posts
  // nothing, so only the release can wake the loop.
  std::thread worker([&, ref = loop.ref()] {
    std::this_thread::sleep_for(20ms);
    ref.post([&] { done.push_back("first"); });
    // The answer is posted before its mark is released, so the work is always visible to the loop
    // as either a mark or a queued task.
    first.reset();
    std::this_thread::sleep_for(20ms);
    second.reset();
  });
  // A timer far off is not waited for.
  loop.postAfter(1h, [&] { done.push_back("timer"); });
  const auto start = EventLoop::Clock::now();
  EXPECT_TRUE(loop.runUntilSettled(start + 60s));
  // Far below the 60s deadline, so returning this early shows that the release woke the loop and
  // that the one-hour timer was not awaited.
  EXPECT_LT(EventLoop::Clock::now() - start, 30s);
  worker.join();
  EXPECT_EQ(done, std::vector<std::string>{"first"});
  EXPECT_EQ(loop.outstandingWork(), 0u);
}

TEST(EventLoopSettling, GivesUpAtTheDeadlineWhileAMarkStaysAlive) {
  EventLoop loop;
  // This mark outlives the call below, so the loop cannot settle and returns false after 20ms,
  // having still run the queued task.
  PendingWork never = loop.ref().expectWork();
  bool ran = false;
  loop.post([&] { ran = true; });
  EXPECT_FALSE(loop.runUntilSettled(EventLoop::Clock::now() + 20ms));
  EXPECT_TRUE(ran);
}

TEST(EventLoop, CurrentIsTheConstructingThreadsLoopAndTheRunningOne) {
  EventLoop outer;
  EXPECT_EQ(EventLoop::current(), &outer);
  EventLoop* seenInside = nullptr;
  std::thread other([&] {
    // Being current is a per-thread matter: `outer` exists, but this thread has no loop until it
    // constructs `inner`.
    EXPECT_EQ(EventLoop::current(), nullptr);
    EventLoop inner;
    EXPECT_EQ(EventLoop::current(), &inner);
    inner.post([&] { seenInside = EventLoop::current(); });
    inner.runUntilIdle();
    EXPECT_EQ(seenInside, &inner);
  });
  other.join();
  EXPECT_EQ(EventLoop::current(), &outer);
}

// Destroying a loop with queued work destroys the work without running it, including work that
// is posted while the dropped work is being destroyed and work posted later through a LoopRef.
TEST(EventLoop, DestroyingALoopDropsItsWorkWithoutRunningIt) {
  auto alive = std::make_shared<int>(0);
  std::weak_ptr<int> watch = alive;
  bool ran = false;
  LoopRef ref;
  {
    EventLoop loop;
    ref = loop.ref();
    struct PostsOnDestruction {
      LoopRef loop;
      std::shared_ptr<int> keep;
      bool* ran;
      PostsOnDestruction(LoopRef l, std::shared_ptr<int> k, bool* r) : loop(std::move(l)), keep(std::move(k)), ran(r) {}
      // Moving empties `keep`, so moved-from shells post nothing on destruction and only the
      // object that ends up in the queue does.
      PostsOnDestruction(PostsOnDestruction&&) noexcept = default;
      ~PostsOnDestruction() {
        // Captures copies instead of `this`, because the object is gone once its destructor ends.
        if (keep) loop.post([k = keep, r = ran] { *r = true; });
      }
      void operator()() { *ran = true; }
    };
    loop.post(PostsOnDestruction(loop.ref(), alive, &ran));
    loop.postAfter(std::chrono::hours(1), [keep = alive, &ran] { ran = true; });
    // From here only the queued closures, and whatever their destruction posts, own the integer,
    // so `watch` expires only if all of them are destroyed.
    alive.reset();
  }
  EXPECT_FALSE(ran);
  EXPECT_TRUE(watch.expired());
  auto late = std::make_shared<int>(1);
  std::weak_ptr<int> lateWatch = late;
  // The loop is already gone, so the task's copy of `late` must be released without the task
  // running.
  ref.post([late, &ran] { ran = true; });
  late.reset();
  EXPECT_FALSE(ran);
  EXPECT_TRUE(lateWatch.expired());
}

}  // namespace
}  // namespace async

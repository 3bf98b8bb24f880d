/*
 * Checks when and on which thread futures complete, using coroutines that run at the call up to
 * their first unfinished await and continue from the event loop. Where a coroutine has to suspend,
 * the test first creates an EventLoop on the stack, which serves as that thread's current loop. It
 * then completes a promise, moves a clock or destroys the loop, and drives the loop by hand, so
 * the state before and after resumption can be checked apart.
 */
#include "async/future.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "async/delay.h"
#include "async/event_loop.h"

namespace async {
namespace {

using namespace std::chrono_literals;

// The two log entries bracket the await, so a test can tell whether the coroutine is still
// suspended: one entry means it is waiting, two that it has resumed.
Future<int> awaitAndAdd(Future<int> input, int add, std::vector<std::string>* log) {
  log->push_back("before");
  int v = co_await input;
  log->push_back("after " + std::to_string(v));
  co_return v + add;
}

TEST(Future, ContinuationNeverRunsInsideTheCompletingCall) {
  EventLoop loop;
  std::vector<std::string> log;
  Promise<int> p;
  Future<int> result = awaitAndAdd(p.future(), 1, &log);
  EXPECT_EQ(log, std::vector<std::string>{"before"});
  p.setValue(41);
  EXPECT_EQ(log.size(), 1u) << "resumed inside setValue";
  EXPECT_FALSE(result.isReady());
  // The resumption was only queued by setValue; running the loop executes it, and 41 + 1 becomes
  // the result.
  loop.runUntilIdle();
  EXPECT_EQ(log.back(), "after 41");
  ASSERT_TRUE(result.isReady());
  EXPECT_EQ(result.get(), 42);
}

TEST(Future, SubscribersOfACompletedFutureStillRunLater) {
  EventLoop loop;
  auto f = Future<int>::ready(7);
  int seen = 0;
  // The callback gets the loop it must run on, so even a ready future queues it there and `seen`
  // is still 0 on return.
  f.subscribe(loop.ref(), [&](const Future<int>& done) { seen = done.get(); });
  EXPECT_EQ(seen, 0);
  loop.runUntilIdle();
  EXPECT_EQ(seen, 7);
}

// Unlike a subscription, an await on a ready future does not go through the loop: both log entries
// exist before the loop has run at all.
TEST(Future, AwaitingACompletedFutureContinuesAtOnce) {
  EventLoop loop;
  std::vector<std::string> log;
  Future<int> result = awaitAndAdd(Future<int>::ready(1), 1, &log);
  EXPECT_EQ(log.back(), "after 1");
  EXPECT_EQ(result.get(), 2);
}

struct Boom : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The gate decides when the throw happens: a pending one puts it after a suspension, a ready one
// inside the initial call.
Future<int> fails(Future<void> gate) {
  co_await gate;
  throw Boom("boom");
}

// Records the address of the caught exception so that two awaiters can compare which object they
// received.
Future<std::string> catches(Future<int> f, const void** seenAddress) {
  try {
    co_await f;
  } catch (const Boom& e) {
    *seenAddress = &e;
    co_return std::string(e.what());
  }
  co_return "no failure";
}

TEST(Future, AFailureReachesEveryAwaiterAsTheSameException) {
  EventLoop loop;
  Promise<void> gate;
  Future<int> failing = fails(gate.future());
  const void* first = nullptr;
  const void* second = nullptr;
  auto a = catches(failing, &first);
  auto b = catches(failing, &second);
  gate.setValue();
  loop.runUntilIdle();
  EXPECT_EQ(a.get(), "boom");
  EXPECT_EQ(b.get(), "boom");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  // The failure is still stored after two awaiters have caught it, so a later get() rethrows it.
  EXPECT_THROW(failing.get(), Boom);
}

TEST(Future, AFailureBeforeTheFirstSuspensionFailsTheFutureInsteadOfThrowing) {
  EventLoop loop;
  Future<int> f = fails(Future<void>::ready());
  ASSERT_TRUE(f.isReady());
  EXPECT_THROW(f.get(), Boom);
}

TEST(Future, CompletedOnAnotherThreadResumesOnTheAwaitersLoop) {
  EventLoop loop;
  Promise<int> p;
  std::thread::id resumedOn;
  // The captures live in the lambda object and not in the coroutine frame, so the lambda is a
  // named local that outlasts the suspended coroutine.
  auto consumer = [&](Future<int> f) -> Future<void> {
    co_await f;
    resumedOn = std::this_thread::get_id();
    loop.stop();
  };
  // The consumer is already suspended on the future before the producer thread exists, so
  // completion has to cross threads to resume it.
  Future<void> done = consumer(p.future());
  std::thread producer([&] { p.setValue(5); });
  loop.run();
  producer.join();
  EXPECT_EQ(resumedOn, std::this_thread::get_id());
  EXPECT_TRUE(done.isReady());
}

TEST(Future, AMoveOnlyValueMovesOutToItsAwaiter) {
  EventLoop loop;
  Promise<std::unique_ptr<int>> p;
  auto consumer = [](Future<std::unique_ptr<int>> f) -> Future<int> {
    std::unique_ptr<int> owned = co_await f;
    co_return *owned;
  };
  Future<int> out = consumer(p.future());
  p.setValue(std::make_unique<int>(9));
  loop.runUntilIdle();
  EXPECT_EQ(out.get(), 9);
}

TEST(Future, ADroppedPromiseBreaksItsFuture) {
  EventLoop loop;
  Future<int> f;
  {
    Promise<int> p;
    // The future outlives the inner block while the promise does not; the promise's destruction
    // alone completes it, without a run of the loop.
    f = p.future();
  }
  ASSERT_TRUE(f.isReady());
  EXPECT_THROW(f.get(), BrokenPromise);
}

TEST(Future, CompletingTwiceIsAnError) {
  Promise<int> p;
  p.setValue(1);
  EXPECT_THROW(p.setValue(2), std::logic_error);
}

TEST(Future, GetBeforeCompletionIsAnError) {
  Promise<int> p;
  EXPECT_THROW(p.future().get(), std::logic_error);
}

TEST(Future, AwaitingWithoutACurrentLoopFailsTheCoroutine) {
  Promise<int> p;
  // A new thread has no current loop, so the await has nowhere to resume. The error lands in the
  // returned future, which is ready at once.
  std::thread([&] {
    std::vector<std::string> log;
    Future<int> f = awaitAndAdd(p.future(), 1, &log);
    ASSERT_TRUE(f.isReady());
    EXPECT_THROW(f.get(), std::logic_error);
  }).join();
}

// A coroutine suspended on a loop that is destroyed is itself destroyed: its locals are
// released and those who await it see BrokenPromise instead of waiting forever.
TEST(Future, DestroyingTheLoopDestroysSuspendedCoroutines) {
  auto resource = std::make_shared<int>(3);
  std::weak_ptr<int> watch = resource;
  Future<void> outer;
  {
    EventLoop loop;
    auto holder = [](std::shared_ptr<int> held) -> Future<void> {
      co_await delay(std::chrono::hours(1));
      *held += 1;
    };
    // Moving leaves the coroutine's parameter as the sole owner, so `watch` expires only if the
    // suspended frame is really destroyed.
    outer = holder(std::move(resource));
  }
  EXPECT_TRUE(watch.expired());
  ASSERT_TRUE(outer.isReady());
  EXPECT_THROW(outer.get(), BrokenPromise);
}

TEST(Future, DelayCompletesWhenTheLoopClockReachesIt) {
  EventLoop::TimePoint now{};
  // The loop reads its time from `now`, so the test advances the clock itself instead of sleeping.
  EventLoop loop([&] { return now; });
  bool done = false;
  auto waiter = [&]() -> Future<void> {
    co_await delay(10ms);
    done = true;
  };
  Future<void> f = waiter();
  loop.runUntilIdle();
  EXPECT_FALSE(done);
  // The clock now stands exactly at the deadline, 10ms after the start, which already counts as
  // due.
  now += 10ms;
  loop.runUntilIdle();
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace async

#include "async/offload.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <future>
#include <chrono>

namespace async {
namespace {

TEST(Offload, RunsOffTheLoopAndCompletesOnIt) {
  EventLoop loop;
  const auto loopThread = std::this_thread::get_id();
  std::thread::id workerThread;
  std::thread::id resumedOn;
  auto body = [&]() -> Future<int> {
    int v = co_await offload([&] {
      workerThread = std::this_thread::get_id();
      return 6 * 7;
    });
    resumedOn = std::this_thread::get_id();
    loop.stop();
    co_return v;
  };
  Future<int> f = body();
  loop.run();
  EXPECT_EQ(f.get(), 42);
  EXPECT_NE(workerThread, loopThread);
  EXPECT_EQ(resumedOn, loopThread);
}

TEST(Offload, AThrownFailureReachesTheAwaiter) {
  EventLoop loop;
  auto body = [&]() -> Future<std::string> {
    try {
      co_await offload([]() -> int { throw std::runtime_error("disk on fire"); });
    } catch (const std::runtime_error& e) {
      loop.stop();
      co_return e.what();
    }
    loop.stop();
    co_return "";
  };
  Future<std::string> f = body();
  loop.run();
  EXPECT_EQ(f.get(), "disk on fire");
}

TEST(Offload, VoidJobsAndTheFutureCompletesOnlyThroughTheLoop) {
  EventLoop loop;
  WorkerPool pool(1);
  std::atomic<bool> ran{false};
  Future<void> f = offload([&] { ran = true; }, pool);
  while (!ran) std::this_thread::yield();
  // The job is done, but the future completes only when the loop hands the result over.
  EXPECT_FALSE(f.isReady());
  while (!f.isReady()) loop.runUntilIdle();
  EXPECT_NO_THROW(f.get());
}

TEST(Offload, AJobInFlightCountsAsOutstandingWorkUntilItsResultIsQueued) {
  EventLoop loop;
  WorkerPool pool(1);
  std::atomic<bool> release{false};
  Future<int> f = offload(
      [&] {
        while (!release) std::this_thread::yield();
        return 3;
      },
      pool);
  EXPECT_EQ(loop.outstandingWork(), 1u);
  EXPECT_FALSE(loop.hasPendingWork());
  release = true;
  while (loop.outstandingWork() != 0) std::this_thread::yield();
  EXPECT_TRUE(loop.hasPendingWork()) << "the result must be queued before the mark goes";
  loop.runUntilIdle();
  EXPECT_EQ(f.get(), 3);
}

TEST(Offload, AResultForADestroyedLoopIsDropped) {
  WorkerPool pool(1);
  std::atomic<bool> release{false};
  std::atomic<bool> finished{false};
  Future<int> f;
  {
    EventLoop loop;
    f = offload(
        [&] {
          while (!release) std::this_thread::yield();
          return 1;
        },
        pool);
  }
  release = true;
  pool.submit([&] { finished = true; });
  while (!finished) std::this_thread::yield();
  ASSERT_TRUE(f.isReady());
  EXPECT_THROW(f.get(), BrokenPromise);
}

}  // namespace
}  // namespace async

namespace async {
namespace {

// A worker that has just run a job spins for the next one instead of sleeping; jobs submitted
// meanwhile must still spread over the pool, or a job that waits for another would wait forever.
TEST(WorkerPool, JobsSubmittedWhileAWorkerSpinsStillRunSideBySide) {
  WorkerPool pool(2);
  for (int round = 0; round < 200; ++round) {
    std::promise<void> warmed;
    pool.submit([&warmed] { warmed.set_value(); });
    warmed.get_future().wait();  // that worker now spins

    std::promise<void> second;
    std::shared_future<void> secondRan = second.get_future().share();
    std::promise<bool> first;
    std::future<bool> firstSawSecond = first.get_future();
    pool.submit([&first, secondRan] { first.set_value(secondRan.wait_for(std::chrono::seconds(20)) == std::future_status::ready); });
    pool.submit([&second] { second.set_value(); });
    ASSERT_TRUE(firstSawSecond.get()) << "round " << round;
  }
}

// An application library stops the shared pool before it is unloaded; jobs queued then still
// run, no thread is left, and a library loaded again finds the pool working.
TEST(WorkerPool, AStoppedPoolHasRunItsJobsAndStartsAgainOnTheNextOne) {
  WorkerPool pool(2);
  std::atomic<int> ran{0};
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 50; ++i) pool.submit([&ran] { ++ran; });
    pool.stop();
    EXPECT_EQ(ran.load(), 50 * (round + 1));
  }
  pool.stop();
  std::promise<std::thread::id> where;
  pool.submit([&where] { where.set_value(std::this_thread::get_id()); });
  auto worker = where.get_future();
  ASSERT_EQ(worker.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_NE(worker.get(), std::this_thread::get_id());
}

}  // namespace
}  // namespace async

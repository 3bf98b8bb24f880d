#include "store/backend/vm/read_write_sync.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "async/event_loop.h"
#include "async/future.h"

namespace tessel {
namespace {

using async::Future;
using async::Promise;

// A task that logs its start and finishes when the test completes its promise.
struct Gate {
  std::vector<std::string>* log;
  std::string name;
  Promise<int> promise;
  auto task() {
    return [this] {
      log->push_back("start " + name);
      return promise.future();
    };
  }
};

TEST(ReadWriteSync, ATaskNeverStartsInsideTheQueueingCallEvenWhenIdle) {
  async::EventLoop loop;
  ReadWriteSync sync;
  bool started = false;
  Future<int> write = sync.syncWrite([&] {
    started = true;
    return Future<int>::ready(1);
  });
  EXPECT_FALSE(started);
  Future<void> both = sync.syncReadWrite([&] { return Future<void>::ready(); });
  EXPECT_FALSE(both.isReady());
  loop.runUntilIdle();
  EXPECT_TRUE(started);
  EXPECT_EQ(write.get(), 1);
  EXPECT_NO_THROW(both.get());
}

TEST(ReadWriteSync, TasksRunOneAtATimeInRequestOrder) {
  async::EventLoop loop;
  ReadWriteSync sync;
  std::vector<std::string> log;
  Gate w1{&log, "w1", {}}, w2{&log, "w2", {}}, rw{&log, "rw", {}}, w3{&log, "w3", {}};
  Future<int> f1 = sync.syncWrite(w1.task());
  Future<int> f2 = sync.syncWrite(w2.task());
  Future<int> f3 = sync.syncReadWrite(rw.task());
  Future<int> f4 = sync.syncWrite(w3.task());
  loop.runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"start w1"}));
  w1.promise.setValue(1);
  loop.runUntilIdle();
  EXPECT_EQ(log.back(), "start w2");
  w2.promise.setValue(2);
  loop.runUntilIdle();
  EXPECT_EQ(log.back(), "start rw");
  w3.promise.setValue(4);  // completing a later task early does not let it jump the queue
  loop.runUntilIdle();
  EXPECT_EQ(log.back(), "start rw");
  rw.promise.setValue(3);
  loop.runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"start w1", "start w2", "start rw", "start w3"}));
  EXPECT_EQ(f1.get() + f2.get() + f3.get() + f4.get(), 10);
}

TEST(ReadWriteSync, AFailingTaskFailsOnlyItsOwnResult) {
  async::EventLoop loop;
  ReadWriteSync sync;
  Future<int> failedFuture = sync.syncWrite([] { return Future<int>::failed(std::make_exception_ptr(std::runtime_error("io"))); });
  Future<void> thrown = sync.syncReadWrite([]() -> Future<void> { throw std::runtime_error("thrown"); });
  bool ranAfter = false;
  Future<int> after = sync.syncWrite([&] {
    ranAfter = true;
    return Future<int>::ready(7);
  });
  loop.runUntilIdle();
  EXPECT_THROW(failedFuture.get(), std::runtime_error);
  EXPECT_THROW(thrown.get(), std::runtime_error);
  EXPECT_TRUE(ranAfter);
  EXPECT_EQ(after.get(), 7);
}

}  // namespace
}  // namespace tessel

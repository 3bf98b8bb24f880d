#pragma once
// ReadWriteSync: the ordering of one backend's file tasks.
//
// Two lanes, read and write, each remembering the completion of the last task queued on it.
// `syncWrite` runs its task after the write lane's last task; `syncReadWrite` runs its task after
// the last task of both lanes and makes itself the last of both. The backend queues writes with
// `syncWrite` and compaction and close with `syncReadWrite`, so its tasks run one at a time in
// request order.
//
// A task is a callable returning a Future; the result of `syncWrite` / `syncReadWrite` completes
// with the task's outcome. A task never starts inside the call that queues it, even when both
// lanes are idle: it starts later on the current loop, after that call has returned. A failing
// task (a failed future or a thrown exception) fails only its own result; the tasks behind it
// run as usual. Use on one loop only.

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "async/event_loop.h"
#include "async/future.h"

namespace tessel {

class ReadWriteSync {
 public:
  template <class F>
  auto syncWrite(F task) -> std::invoke_result_t<F&> {
    async::Future<void> previous = writeLane_;
    async::Promise<void> done;
    writeLane_ = done.future();
    return run(std::move(task), previous, async::Future<void>::ready(), std::move(done));
  }

  template <class F>
  auto syncReadWrite(F task) -> std::invoke_result_t<F&> {
    async::Future<void> read = readLane_;
    async::Future<void> write = writeLane_;
    async::Promise<void> done;
    readLane_ = done.future();
    writeLane_ = readLane_;
    return run(std::move(task), read, write, std::move(done));
  }

 private:
  static async::Future<void> nextTurn();
  static async::Future<void> settled(async::Future<void> f);

  template <class F, class R = std::invoke_result_t<F&>>
  static R run(F task, async::Future<void> first, async::Future<void> second, async::Promise<void> done) {
    co_await nextTurn();
    // Lanes that are idle already (the common case) cost no waiting coroutine.
    if (!first.isReady()) {
      // Named, not awaited inline: a coroutine argument must not be a temporary of an await.
      async::Future<void> firstSettled = settled(std::move(first));
      co_await firstSettled;
    }
    if (!second.isReady()) {
      async::Future<void> secondSettled = settled(std::move(second));
      co_await secondSettled;
    }
    // The lane moves on whatever the task's outcome.
    std::exception_ptr error;
    using T = typename R::value_type;
    if constexpr (std::is_void_v<T>) {
      try {
        co_await task();
      } catch (...) {
        error = std::current_exception();
      }
      done.setValue();
      if (error) std::rethrow_exception(error);
    } else {
      std::optional<T> result;
      try {
        result.emplace(co_await task());
      } catch (...) {
        error = std::current_exception();
      }
      done.setValue();
      if (error) std::rethrow_exception(error);
      co_return std::move(*result);
    }
  }

  async::Future<void> readLane_ = async::Future<void>::ready();
  async::Future<void> writeLane_ = async::Future<void>::ready();
};

}  // namespace tessel

#pragma once
// Runs a blocking function on a worker thread and completes its future on the caller's loop.
//
// `offload(fn)` must be called on a thread with a current EventLoop. `fn` runs on the worker
// pool; its result (or the exception it throws) is handed back to the calling loop, and the
// returned future completes there, so awaiters and subscribers always see the completion on
// the loop that asked. When that loop is gone by then, the result is dropped. Until the result
// is queued on the loop, the job counts as the loop's outstanding work (EventLoop::outstandingWork).

#include <exception>
#include <type_traits>
#include <utility>

#include "async/event_loop.h"
#include "async/future.h"
#include "async/worker_pool.h"

namespace async {

template <class F, class R = std::invoke_result_t<std::decay_t<F>&>>
Future<R> offload(F&& fn, WorkerPool& pool = WorkerPool::shared()) {
  LoopRef loop = detail::requireCurrentLoop().ref();
  Promise<R> promise;
  Future<R> future = promise.future();
  PendingWork pending = loop.expectWork();
  pool.submit([fn = std::forward<F>(fn), promise = std::move(promise), loop = std::move(loop),
               pending = std::move(pending)]() mutable {
    try {
      if constexpr (std::is_void_v<R>) {
        fn();
        loop.post([promise = std::move(promise)]() mutable { promise.setValue(); });
      } else {
        R result = fn();
        loop.post([promise = std::move(promise), result = std::move(result)]() mutable { promise.setValue(std::move(result)); });
      }
    } catch (...) {
      loop.post([promise = std::move(promise), error = std::current_exception()]() mutable { promise.setError(error); });
    }
  });
  return future;
}

}  // namespace async

#pragma once
// Starting an operation without waiting for it.
//
// A coroutine returning Future<T> already runs without anyone awaiting it; dropping its future
// does not cancel it and leaks nothing. `detach` additionally routes a failure, when it comes,
// to the process-wide handler for failures of detached operations, which by default writes what
// failed to standard error (std::cerr) and goes on: a failure nobody waits for (a full disk under
// a write) is still visible to someone looking. The handler runs on the loop current at the
// `detach` call.

#include <exception>
#include <functional>

#include "async/event_loop.h"
#include "async/future.h"

namespace async {

// Replaces the handler for failures of detached operations; an empty handler restores the
// default, which writes them to standard error. Returns the previous handler (empty for the
// default). Call from one thread at start-up or in tests.
FailureHandler setDetachedFailureHandler(FailureHandler handler);

void reportDetachedFailure(std::exception_ptr error);

template <class T>
void detach(const Future<T>& future) {
  if (!future.valid()) return;
  if (future.isReady()) {
    if (auto error = future.error()) reportDetachedFailure(error);
    return;
  }
  EventLoop* loop = EventLoop::current();
  if (loop == nullptr) return;
  future.subscribe(loop->ref(), [](const Future<T>& done) {
    if (auto error = done.error()) reportDetachedFailure(error);
  });
}

}  // namespace async

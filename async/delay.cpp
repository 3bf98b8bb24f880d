/*
 * Completes a promise from a timer on the current loop.
 */
#include "async/delay.h"

namespace async {

Future<void> delay(EventLoop::Duration duration) {
  Promise<void> promise;
  // Taken before the promise moves into the timer task.
  Future<void> future = promise.future();
  detail::requireCurrentLoop().postAfter(duration, [promise = std::move(promise)]() mutable { promise.setValue(); });
  return future;
}

}  // namespace async

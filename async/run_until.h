#pragma once
// Runs a loop until one future completes, then answers its value (or rethrows its failure): how a
// program, a tool, a test or a benchmark that owns a loop waits for one operation. The loop
// sleeps between hand-backs instead of spinning, and runs everything else that is due meanwhile.

#include "async/event_loop.h"
#include "async/future.h"

namespace async {

template <class T>
decltype(auto) runUntil(EventLoop& loop, const Future<T>& future) {
  if (!future.isReady()) {
    future.subscribe(loop.ref(), [&loop](const Future<T>&) { loop.stop(); });
    loop.run();
  }
  return future.get();
}

}  // namespace async

#pragma once
// Runs an event loop until a future completes, then answers its value (or rethrows its failure).
// For tests whose operations finish on worker threads: the loop sleeps between hand-backs
// instead of spinning. Test utility only.

#include "async/event_loop.h"
#include "async/future.h"

namespace tessel::io {

template <class T>
decltype(auto) waitFor(async::EventLoop& loop, const async::Future<T>& future) {
  if (!future.isReady()) {
    future.subscribe(loop.ref(), [&loop](const async::Future<T>&) { loop.stop(); });
    loop.run();
  }
  return future.get();
}

}  // namespace tessel::io

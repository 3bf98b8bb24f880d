#pragma once
// A future that completes on the current loop after a delay (by that loop's clock).

#include "async/event_loop.h"
#include "async/future.h"

namespace async {

Future<void> delay(EventLoop::Duration duration);

}  // namespace async

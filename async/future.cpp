/*
 * Finds the event loop current on the calling thread, throwing when there is none.
 */
#include "async/future.h"

namespace async::detail {

EventLoop& requireCurrentLoop() {
  EventLoop* loop = EventLoop::current();
  if (loop == nullptr) throw std::logic_error("no event loop is current on this thread");
  return *loop;
}

}  // namespace async::detail

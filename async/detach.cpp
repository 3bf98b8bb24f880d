#include "async/detach.h"

#include <mutex>
#include <utility>

namespace async {

namespace {
std::mutex gHandlerMutex;
FailureHandler& handlerSlot() {
  static FailureHandler handler;
  return handler;
}
}  // namespace

FailureHandler setDetachedFailureHandler(FailureHandler handler) {
  std::lock_guard lock(gHandlerMutex);
  return std::exchange(handlerSlot(), std::move(handler));
}

void reportDetachedFailure(std::exception_ptr error) {
  FailureHandler handler;
  {
    std::lock_guard lock(gHandlerMutex);
    handler = handlerSlot();
  }
  if (handler) handler(std::move(error));
}

}  // namespace async

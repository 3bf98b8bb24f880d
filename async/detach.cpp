/*
 * Keeps the process-wide failure handler and passes each reported failure to it, or to standard
 * error when it is empty.
 */
#include "async/detach.h"

#include <iostream>
#include <mutex>
#include <utility>

namespace async {

namespace {
std::mutex gHandlerMutex;
// Both users of the slot hold gHandlerMutex while they touch it.
FailureHandler& handlerSlot() {
  static FailureHandler handler;
  return handler;
}

// An exception_ptr can only be inspected by rethrowing it.
void writeToStandardError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    std::cerr << "detached operation failed: " << e.what() << std::endl;
  } catch (...) {
    std::cerr << "detached operation failed with an exception that is not a std::exception" << std::endl;
  }
}
}  // namespace

FailureHandler setDetachedFailureHandler(FailureHandler handler) {
  std::lock_guard lock(gHandlerMutex);
  return std::exchange(handlerSlot(), std::move(handler));
}

void reportDetachedFailure(std::exception_ptr error) {
  // Copied under the lock and called outside it, so a handler may itself replace the handler
  // without deadlock.
  FailureHandler handler;
  {
    std::lock_guard lock(gHandlerMutex);
    handler = handlerSlot();
  }
  if (handler) {
    handler(std::move(error));
  } else {
    writeToStandardError(error);
  }
}

}  // namespace async

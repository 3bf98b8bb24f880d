#pragma once
// Turns the ABI's completions into futures: the completion may come from any thread; its bytes
// are copied and the future completes on the loop that made the call.

#include <cstdint>
#include <vector>

#include "async/future.h"
#include "plume/app_abi.h"

namespace sdk {

struct AbiReply {
  std::uint32_t status = PLUME_STATUS_OK;
  std::vector<std::uint8_t> data;
};

// A completion for one call and the future it completes. Must be made on a thread with a
// current loop. A completion that never comes leaves the future pending.
struct PendingCall {
  PlumeCompletion completion;
  async::Future<AbiReply> future;
};
PendingCall makeCall();

// The reply's bytes; throws ServiceError with the message when the status is an error.
std::vector<std::uint8_t> valueOf(const AbiReply& reply);

}  // namespace sdk

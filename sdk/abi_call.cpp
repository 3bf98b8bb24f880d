#include "sdk/abi_call.h"

#include <memory>
#include <string>

#include "sdk/app_services.h"

namespace sdk {

namespace {

struct CallState {
  async::LoopRef loop;
  async::Promise<AbiReply> promise;
  // The call counts as the loop's outstanding work until its reply is handled, so the drain
  // at shutdown waits for it.
  async::PendingWork pending;
};

void completeCall(void* context, std::uint32_t status, const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<CallState> state(static_cast<CallState*>(context));
  AbiReply reply{status, std::vector<std::uint8_t>(data, data + size)};
  // Completing on the caller's loop keeps the promise's continuations there, whichever thread
  // the engine answered on. When that loop is gone the task is dropped, and the state with it.
  const async::LoopRef loop = state->loop;
  loop.post([state = std::move(state), reply = std::move(reply)]() mutable { state->promise.setValue(std::move(reply)); });
}

}  // namespace

PendingCall makeCall() {
  auto loop = async::detail::requireCurrentLoop().ref();
  auto* state = new CallState{loop, {}, loop.expectWork()};
  return PendingCall{PlumeCompletion{&completeCall, state}, state->promise.future()};
}

std::vector<std::uint8_t> valueOf(const AbiReply& reply) {
  if (reply.status == PLUME_STATUS_ERROR) throw ServiceError(std::string(reply.data.begin(), reply.data.end()));
  return reply.data;
}

}  // namespace sdk

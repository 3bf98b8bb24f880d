/*
 * Posts each method call to the platform loop, where the route is looked up and the handler gets a
 * heap-allocated reply. Sending that reply runs the caller's completion and frees it. Events skip
 * the loop and reach the sink on the sending thread.
 */
#include "plume/core/messenger.h"

#include <utility>

namespace plume {

void complete(const PlumeCompletion& done, PlumeStatus status, std::span<const std::uint8_t> data) {
  if (done.complete != nullptr) done.complete(done.context, status, data.data(), data.size());
}

void completeWithError(const PlumeCompletion& done, const std::string& message) {
  complete(done, PLUME_STATUS_ERROR,
           std::span(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()));
}

void replySuccess(PlumeMethodReplyRef reply, std::span<const std::uint8_t> data) {
  // The completion runs inside this call, so `data` need only live until it returns; `done` sits
  // in the reply, so the delete comes last.
  complete(reply->done, PLUME_STATUS_OK, data);
  delete reply;
}

void replyError(PlumeMethodReplyRef reply, const std::string& message) {
  completeWithError(reply->done, message);
  delete reply;
}

Messenger::Messenger(async::EventLoop& platform) : platform_(platform) {}

void Messenger::setHandler(const std::string& channel, PlumeMethodHandler handler, void* user_data) {
  if (handler == nullptr) {
    routes_.erase(channel);
  } else {
    routes_[channel] = Route{handler, user_data};
  }
}

void Messenger::invoke(std::string channel, std::string method, std::vector<std::uint8_t> args, PlumeCompletion done) {
  platform_.post([this, channel = std::move(channel), method = std::move(method), args = std::move(args), done] {
    // Looked up when the task runs, so a handler set or removed after `invoke` still counts.
    auto route = routes_.find(channel);
    if (route == routes_.end()) {
      completeWithError(done, "no plug-in handles the channel \"" + channel + "\"");
      return;
    }
    auto* reply = new PlumeMethodReply{done};
    // The method and argument pointers belong to this task and die with it; a handler that replies
    // later must copy them.
    route->second.handler(route->second.user_data, method.c_str(), args.data(), args.size(), reply);
  });
}

void Messenger::sendEvent(const std::string& channel, std::span<const std::uint8_t> data) {
  // Held while the sink runs, which makes `setEventSink` wait for it; a sink must therefore not
  // call either function on this messenger.
  std::lock_guard lock(sinkMutex_);
  if (sink_) sink_(channel, data);
}

void Messenger::setEventSink(EventSink sink) {
  std::lock_guard lock(sinkMutex_);
  sink_ = std::move(sink);
}

}  // namespace plume

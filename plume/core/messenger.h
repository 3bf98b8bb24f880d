#pragma once
// Carries method calls from the application to native plug-ins (and to the engine's own
// platform channel, which is served the same way) and events back.
//
// A call names a channel and a method and carries argument bytes. It runs on the platform thread,
// in the order calls were made, in the handler the plug-in set for the channel; the handler's
// reply (or the failure of a call to a channel without a handler) completes the caller's
// PlumeCompletion, from whatever thread replied. Events from plug-ins go to the event sink that
// the running application installed; with no application attached they are dropped.

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "plume/app_abi.h"
#include "async/event_loop.h"
#include "plume/plugin_registrar.h"

// A method reply is the caller's completion, owned by the reply until it is sent once.
struct PlumeMethodReply {
  PlumeCompletion done;
};

namespace plume {

class Messenger {
 public:
  using EventSink = std::function<void(const std::string& channel, std::span<const std::uint8_t> data)>;

  explicit Messenger(async::EventLoop& platform);

  // Platform thread (plug-ins register and unregister there).
  void setHandler(const std::string& channel, PlumeMethodHandler handler, void* user_data);

  // Any thread.
  void invoke(std::string channel, std::string method, std::vector<std::uint8_t> args, PlumeCompletion done);
  void sendEvent(const std::string& channel, std::span<const std::uint8_t> data);

  // Installs (or, with an empty sink, removes) the receiver of events. Once this returns, the
  // previous sink is no longer being called.
  void setEventSink(EventSink sink);

  // The C handle plug-ins hold.
  PlumeMessengerRef handle() { return reinterpret_cast<PlumeMessengerRef>(this); }
  static Messenger& from(PlumeMessengerRef ref) { return *reinterpret_cast<Messenger*>(ref); }

 private:
  struct Route {
    PlumeMethodHandler handler = nullptr;
    void* user_data = nullptr;
  };

  async::EventLoop& platform_;
  std::unordered_map<std::string, Route> routes_;  // platform thread only
  std::mutex sinkMutex_;
  EventSink sink_;
};

// Completes a PlumeCompletion with a status and bytes.
void complete(const PlumeCompletion& done, PlumeStatus status, std::span<const std::uint8_t> data);
void completeWithError(const PlumeCompletion& done, const std::string& message);

// Sends a method call's reply, once, from any thread; the reply is freed by it.
void replySuccess(PlumeMethodReplyRef reply, std::span<const std::uint8_t> data);
void replyError(PlumeMethodReplyRef reply, const std::string& message);

}  // namespace plume

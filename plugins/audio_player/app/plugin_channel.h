#pragma once
// The application's end of one native plug-in's channel: method calls to the plug-in and the
// events it sends. AudioPlayer talks through it, so that its protocol can be driven without an
// engine.

#include <cstdint>
#include <string>
#include <vector>

#include "async/future.h"
#include "sdk/app_services.h"

namespace audio_player {

class PluginChannel {
 public:
  virtual ~PluginChannel() = default;

  // Completes with the plug-in's reply, or fails with sdk::ServiceError carrying its message.
  virtual async::Future<std::vector<std::uint8_t>> invokeMethod(std::string method, std::vector<std::uint8_t> args) = 0;
  // Runs `handler` for each event until the subscription ends.
  virtual sdk::Subscription listen(sdk::AppServices::EventHandler handler) = 0;
};

// A channel carried by the engine.
class ServicesChannel final : public PluginChannel {
 public:
  ServicesChannel(sdk::AppServices& services, std::string channel)
      : services_(services), channel_(std::move(channel)) {}

  async::Future<std::vector<std::uint8_t>> invokeMethod(std::string method, std::vector<std::uint8_t> args) override {
    return services_.invokeMethod(channel_, std::move(method), std::move(args));
  }
  sdk::Subscription listen(sdk::AppServices::EventHandler handler) override {
    return services_.listen(channel_, std::move(handler));
  }

 private:
  sdk::AppServices& services_;
  std::string channel_;
};

}  // namespace audio_player

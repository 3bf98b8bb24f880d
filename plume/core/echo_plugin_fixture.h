#pragma once
// A plug-in for the engine's end-to-end tests on either backend: on its channel "test_plugin" it
// answers a call with "method:args" and sends the event "heard method:args" first, so a test
// sees both directions of the plug-in path.

#include <cstddef>
#include <cstdint>
#include <string>

#include "plume/plugin_registrar.h"

namespace plume::testing {

struct EchoPlugin {
  PlumeMessengerRef messenger = nullptr;
  static void echo(void* self, const char* method, const uint8_t* args, size_t size, PlumeMethodReplyRef reply) {
    auto& plugin = *static_cast<EchoPlugin*>(self);
    const std::string payload = std::string(method) + ":" + std::string(reinterpret_cast<const char*>(args), size);
    const std::string heard = "heard " + payload;
    PlumeMessengerSendEvent(plugin.messenger, "test_plugin", reinterpret_cast<const uint8_t*>(heard.data()),
                            heard.size());
    PlumeMethodReplySuccess(reply, reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
  }
};

}  // namespace plume::testing

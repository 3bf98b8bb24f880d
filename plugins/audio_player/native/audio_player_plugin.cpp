// Registration: the channel served through the engine's plug-in functions, with the player of
// the platform this library is built for.

#include "audio_player/audio_player_plugin.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "audio_player/protocol.h"
#include "player_channel.h"

namespace audio_player {
namespace {

// Joins the engine's C plug-in functions to PlayerChannel. Registration creates one Plugin on the
// heap and hands its pointer to both the method handler and the destroy callback. Each method call
// then goes through the channel, and its result or exception becomes the reply. The host serves
// the other direction, fetching asset bytes and sending events.
class RegistrarHost final : public PlayerChannel::Host {
 public:
  explicit RegistrarHost(PlumePluginRegistrarRef registrar)
      : registrar_(registrar), messenger_(PlumePluginRegistrarGetMessenger(registrar)) {}

  PlumeMessengerRef messenger() const { return messenger_; }

  PlayerChannel::Bytes readAsset(const std::string& path) override {
    PlayerChannel::Bytes bytes;
    char error[512];
    const bool ok = PlumePluginRegistrarReadAsset(
        registrar_, path.c_str(),
        [](void* sink, const uint8_t* data, size_t size) {
          static_cast<PlayerChannel::Bytes*>(sink)->assign(data, data + size);
        },
        &bytes, error, sizeof error);
    if (!ok) throw std::runtime_error(error);
    return bytes;
  }

  void sendEvent(std::span<const std::uint8_t> event) override {
    PlumeMessengerSendEvent(messenger_, AUDIO_PLAYER_CHANNEL, event.data(), event.size());
  }

 private:
  PlumePluginRegistrarRef registrar_;
  PlumeMessengerRef messenger_;
};

struct Plugin {
  explicit Plugin(PlumePluginRegistrarRef registrar) : host(registrar), channel(host, &makePlatformPlayer) {}
  // Must stay before channel, which is constructed from it: members are built in this order and
  // destroyed in reverse, so the host outlives the channel.
  RegistrarHost host;
  PlayerChannel channel;
};

void handle(void* user, const char* method, const uint8_t* args, size_t size, PlumeMethodReplyRef reply) {
  auto& plugin = *static_cast<Plugin*>(user);
  PlayerChannel::Bytes result;
  try {
    result = plugin.channel.call(method, std::span<const std::uint8_t>(args, size));
  } catch (const std::exception& error) {
    // The exception ends here as an error reply, and the return keeps the same call from also
    // being answered with success.
    PlumeMethodReplyError(reply, protocol::failureMessage(error).c_str());
    return;
  }
  PlumeMethodReplySuccess(reply, result.data(), result.size());
}

void destroy(void* user) {
  auto* plugin = static_cast<Plugin*>(user);
  // The handler is taken out first, because its user pointer is the object deleted next and the
  // messenger is read from that object.
  PlumeMessengerSetMethodHandler(plugin->host.messenger(), AUDIO_PLAYER_CHANNEL, nullptr, nullptr);
  delete plugin;
}

}  // namespace
}  // namespace audio_player

extern "C" void AudioPlayerPluginRegisterWithRegistrar(PlumePluginRegistrarRef registrar) {
  using namespace audio_player;
  auto* plugin = new Plugin(registrar);
  PlumeMessengerSetMethodHandler(plugin->host.messenger(), AUDIO_PLAYER_CHANNEL, &handle, plugin);
  PlumePluginRegistrarSetDestroyCallback(registrar, &destroy, plugin);
}

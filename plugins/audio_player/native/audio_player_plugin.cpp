// Registration and the channel's method dispatch; the playing itself is MixerPlayer's.

#include "audio_player/audio_player_plugin.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "mixer_player.h"

namespace audio_player {
namespace {

struct Plugin {
  PlumePluginRegistrarRef registrar;
  PlumeMessengerRef messenger;
  std::unique_ptr<MixerPlayer> player;
};

MixerPlayer::Bytes readAsset(PlumePluginRegistrarRef registrar, const std::string& path) {
  MixerPlayer::Bytes bytes;
  char error[512];
  const bool ok = PlumePluginRegistrarReadAsset(
      registrar, path.c_str(),
      [](void* sink, const uint8_t* data, size_t size) {
        static_cast<MixerPlayer::Bytes*>(sink)->assign(data, data + size);
      },
      &bytes, error, sizeof error);
  if (!ok) throw std::runtime_error(error);
  return bytes;
}

void handle(void* user, const char* method, const uint8_t* args, size_t size, PlumeMethodReplyRef reply) {
  auto& plugin = *static_cast<Plugin*>(user);
  const std::string name = method;
  try {
    auto& player = *plugin.player;
    if (name == "setSourceAsset") {
      player.setSourceAsset(std::string(reinterpret_cast<const char*>(args), size));
    } else if (name == "resume") {
      player.resume();
    } else if (name == "stop") {
      player.stop();
    } else if (name == "release") {
      player.release();
    } else if (name == "clearCache") {
      player.clearCache();
    } else {
      throw std::runtime_error("the audio player has no method \"" + name + "\"");
    }
  } catch (const std::exception& error) {
    PlumeMethodReplyError(reply, error.what());
    return;
  }
  PlumeMethodReplySuccess(reply, nullptr, 0);
}

void destroy(void* user) {
  auto* plugin = static_cast<Plugin*>(user);
  PlumeMessengerSetMethodHandler(plugin->messenger, AUDIO_PLAYER_CHANNEL, nullptr, nullptr);
  delete plugin;
}

}  // namespace
}  // namespace audio_player

extern "C" void AudioPlayerPluginRegisterWithRegistrar(PlumePluginRegistrarRef registrar) {
  using namespace audio_player;
  auto* plugin = new Plugin{registrar, PlumePluginRegistrarGetMessenger(registrar), nullptr};
  plugin->player = std::make_unique<MixerPlayer>(
      [registrar](const std::string& path) { return readAsset(registrar, path); },
      [messenger = plugin->messenger] {
        static constexpr char kCompleted[] = "completed";
        PlumeMessengerSendEvent(messenger, AUDIO_PLAYER_CHANNEL, reinterpret_cast<const uint8_t*>(kCompleted),
                                sizeof kCompleted - 1);
      });
  PlumeMessengerSetMethodHandler(plugin->messenger, AUDIO_PLAYER_CHANNEL, &handle, plugin);
  PlumePluginRegistrarSetDestroyCallback(registrar, &destroy, plugin);
}

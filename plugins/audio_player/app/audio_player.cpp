#include "audio_player.h"

#include <exception>
#include <stdexcept>

#include "async/detach.h"
#include "audio_player/audio_player_plugin.h"

namespace audio_player {

AudioPlayer::AudioPlayer(sdk::AppServices& services) : services_(services) {
  events_ = services_.listen(AUDIO_PLAYER_CHANNEL, [this](std::span<const std::uint8_t> data) {
    if (std::string_view(reinterpret_cast<const char*>(data.data()), data.size()) == "completed" && onComplete_) {
      // A handler may replace itself; run a copy.
      auto handler = onComplete_;
      handler();
    }
  });
}

AudioPlayer::~AudioPlayer() {
  if (disposed_) return;
  try {
    async::detach(dispose());
  } catch (const std::exception&) {
    // No loop left to carry the release: the engine releases the native player when it goes.
  }
}

async::Future<void> AudioPlayer::call(const std::string& method, const std::string& args) {
  if (disposed_) throw std::logic_error("the audio player was disposed");
  return [](sdk::AppServices& services, std::string method, std::string args) -> async::Future<void> {
    co_await services.invokeMethod(AUDIO_PLAYER_CHANNEL, std::move(method),
                                   std::vector<std::uint8_t>(args.begin(), args.end()));
  }(services_, method, args);
}

async::Future<void> AudioPlayer::stop() { return call("stop"); }
async::Future<void> AudioPlayer::release() { return call("release"); }
async::Future<void> AudioPlayer::clearAssetCache() { return call("clearCache"); }
async::Future<void> AudioPlayer::setSourceAsset(const std::string& path) { return call("setSourceAsset", "assets/" + path); }
async::Future<void> AudioPlayer::resume() { return call("resume"); }

void AudioPlayer::onPlayerComplete(std::function<void()> handler) { onComplete_ = std::move(handler); }

async::Future<void> AudioPlayer::dispose() {
  if (disposed_) return async::Future<void>::ready();
  auto released = call("release");
  disposed_ = true;
  events_.reset();
  onComplete_ = nullptr;
  return released;
}

}  // namespace audio_player

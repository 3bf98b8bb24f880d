#include "audio_player.h"

#include <atomic>
#include <exception>
#include <stdexcept>

#include "async/detach.h"
#include "audio_player/audio_player_plugin.h"
#include "audio_player/protocol.h"

namespace audio_player {

namespace {

// Every player of the process shares the one native player, so tags are unique across players:
// one player's completion never matches another's resume.
std::uint64_t nextPlayNumber() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

AudioPlayer::AudioPlayer(sdk::AppServices& services)
    : AudioPlayer(std::make_unique<ServicesChannel>(services, AUDIO_PLAYER_CHANNEL)) {}

AudioPlayer::AudioPlayer(std::unique_ptr<PluginChannel> channel) : channel_(std::move(channel)) {
  events_ = channel_->listen([this](std::span<const std::uint8_t> event) { handleEvent(event); });
}

AudioPlayer::~AudioPlayer() {
  if (disposed_) return;
  try {
    async::detach(dispose());
  } catch (const std::exception&) {
    // No loop left to carry the release: the engine releases the native player when it goes.
  }
}

void AudioPlayer::handleEvent(std::span<const std::uint8_t> event) {
  const auto play = protocol::completedPlay(event);
  if (!play || play != play_) return;
  play_.reset();
  if (onComplete_) {
    // A handler may replace itself; run a copy.
    auto handler = onComplete_;
    handler();
  }
}

async::Future<void> AudioPlayer::call(std::string method, std::vector<std::uint8_t> args) {
  if (disposed_) throw std::logic_error("the audio player was disposed");
  return [](PluginChannel& channel, std::string method, std::vector<std::uint8_t> args) -> async::Future<void> {
    // The failures the native side marks with a code come back as their own kinds.
    std::optional<std::string> noSound;
    std::optional<std::string> missing;
    try {
      co_await channel.invokeMethod(std::move(method), std::move(args));
    } catch (const sdk::ServiceError& error) {
      noSound = protocol::soundUnavailableReason(error.what());
      missing = protocol::assetMissingReason(error.what());
      if (!noSound && !missing) throw;
    }
    if (noSound) throw SoundUnavailable(*noSound);
    if (missing) throw AssetMissing(*missing);
  }(*channel_, std::move(method), std::move(args));
}

async::Future<void> AudioPlayer::stop() {
  play_.reset();
  return call("stop");
}

async::Future<void> AudioPlayer::release() {
  play_.reset();
  return call("release");
}

async::Future<void> AudioPlayer::clearAssetCache() { return call("clearCache"); }

async::Future<void> AudioPlayer::setSourceAsset(const std::string& path) {
  play_.reset();
  return call("setSourceAsset", bytesOf("assets/" + path));
}

async::Future<void> AudioPlayer::resume() {
  const std::uint64_t play = nextPlayNumber();
  auto resumed = call("resume", protocol::encodePlayNumber(play));
  play_ = play;
  return resumed;
}

async::Future<void> AudioPlayer::setSpeed(double speed) { return call("setSpeed", protocol::encodeSpeed(speed)); }

void AudioPlayer::onPlayerComplete(std::function<void()> handler) { onComplete_ = std::move(handler); }

async::Future<void> AudioPlayer::dispose() {
  if (disposed_) return async::Future<void>::ready();
  play_.reset();
  auto released = call("release");
  disposed_ = true;
  events_.reset();
  onComplete_ = nullptr;
  return released;
}

}  // namespace audio_player

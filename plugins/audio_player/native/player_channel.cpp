/*
 * Turns each named method call into one operation on the platform player, and holds what outlasts
 * a call: the cached asset bytes and the speed. A new speed reaches the player only with the next
 * clip loaded. Completions go the other way, from the player straight to the host.
 */
#include "player_channel.h"

#include <stdexcept>

#include "audio_player/asset_missing.h"
#include "audio_player/protocol.h"

namespace audio_player {

// The callback captures the host, not the channel, so a completion on another thread touches none
// of the channel's members.
PlayerChannel::PlayerChannel(Host& host, const PlayerFactory& makePlayer)
    : host_(host), player_(makePlayer([&host](std::uint64_t play) { host.sendEvent(protocol::completedEvent(play)); })) {}

PlayerChannel::Bytes PlayerChannel::call(std::string_view method, std::span<const std::uint8_t> args) {
  if (method == "setSourceAsset") {
    setSourceAsset(std::string(reinterpret_cast<const char*>(args.data()), args.size()));
  } else if (method == "resume") {
    const auto play = protocol::decodePlayNumber(args);
    if (!play) throw std::runtime_error("resume takes an 8-byte play number, not " + std::to_string(args.size()) + " bytes");
    player_->resume(*play);
  } else if (method == "stop") {
    player_->stop();
  } else if (method == "release") {
    player_->release();
  } else if (method == "clearCache") {
    // Drops only the channel's share of the bytes; a player that still holds a clip's pointer
    // keeps that clip alive.
    cache_.clear();
  } else if (method == "setSpeed") {
    const auto speed = protocol::decodeSpeed(args);
    if (!speed || !protocol::isPlayableSpeed(*speed)) throw std::runtime_error("setSpeed takes a speed from 0.5 to 1.5 as an 8-byte double");
    speed_ = *speed;
  } else {
    throw std::runtime_error("the audio player has no method \"" + std::string(method) + "\"");
  }
  return {};
}

void PlayerChannel::setSourceAsset(const std::string& path) {
  std::shared_ptr<const Bytes> bytes;
  if (auto cached = cache_.find(path); cached != cache_.end()) {
    bytes = cached->second;
  } else {
    // Whatever keeps the bundle from giving the asset, the clip is not there to play.
    try {
      bytes = std::make_shared<const Bytes>(host_.readAsset(path));
    } catch (const std::runtime_error& error) {
      throw AssetMissing(error.what());
    }
  }
  // Loading comes before storing, so a clip whose load throws never enters the cache.
  player_->load(bytes, path, speed_);
  // Only a clip that decoded is worth keeping.
  cache_[path] = std::move(bytes);
}

}  // namespace audio_player

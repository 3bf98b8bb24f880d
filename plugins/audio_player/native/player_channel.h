#pragma once
// The native side of the audio player channel, the same on every platform: turns method calls
// into the platform player's operations, keeps the cache of asset bytes and the speed of the
// clips to come, and sends the player's completions as tagged events (audio_player_plugin.h
// describes the protocol).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform_player.h"

namespace audio_player {

class PlayerChannel {
 public:
  using Bytes = PlatformPlayer::Bytes;

  // What the channel needs from the engine.
  class Host {
   public:
    virtual ~Host() = default;
    // An asset's bytes; throws std::runtime_error with the engine's message.
    virtual Bytes readAsset(const std::string& path) = 0;
    // Sends an event to the application side. Any thread.
    virtual void sendEvent(std::span<const std::uint8_t> event) = 0;
  };

  using PlayerFactory = std::function<std::unique_ptr<PlatformPlayer>(PlatformPlayer::Completed)>;

  // `host` outlives the channel. The player is made here and goes with the channel.
  PlayerChannel(Host& host, const PlayerFactory& makePlayer);

  PlayerChannel(const PlayerChannel&) = delete;
  PlayerChannel& operator=(const PlayerChannel&) = delete;

  // Runs one method call and answers the reply's bytes; throws std::runtime_error with the
  // message the caller's failure carries: AssetMissing when setSourceAsset names an asset the
  // host cannot read, SoundUnavailable when the platform player has no sound at all.
  Bytes call(std::string_view method, std::span<const std::uint8_t> args);

 private:
  void setSourceAsset(const std::string& path);

  Host& host_;
  std::map<std::string, std::shared_ptr<const Bytes>> cache_;
  // What the next clip set plays at.
  double speed_ = 1;
  // Last: it may report completions until it is gone.
  std::unique_ptr<PlatformPlayer> player_;
};

}  // namespace audio_player

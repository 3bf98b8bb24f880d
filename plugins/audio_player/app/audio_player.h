#pragma once
// The application side of the audio player plug-in: plays the bundle's audio assets.
//
// Every operation is sent to the native plug-in and completes when the plug-in has done it (on
// the UI thread). A failure fails the future: with SoundUnavailable when there is no sound at all
// (no audio device, one that went away, no decoder), so that the caller can say so and try again
// later; with AssetMissing when setSourceAsset names an asset the bundle cannot give; and with
// sdk::ServiceError for anything else (an undecodable asset, a call out of turn). The completion
// handler runs once for each clip that plays to its end, never for one that was stopped, released
// or replaced.
//
// Each resume tags its playback with a number of its own (from a counter of the process), and
// the native side tags the playback's completion with it. The player remembers the number of its
// latest resume and forgets it the moment stop, release, setSourceAsset or dispose is called,
// so a completion that was already on its way when the clip was stopped or replaced finds no
// number to match and is dropped.
//
// The native side plays one clip at a time, so players share what plays.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "async/future.h"
#include "audio_player/asset_missing.h"
#include "audio_player/sound_unavailable.h"
#include "plugin_channel.h"
#include "sdk/app_services.h"

namespace audio_player {

class AudioPlayer {
 public:
  explicit AudioPlayer(sdk::AppServices& services = sdk::AppServices::current());
  explicit AudioPlayer(std::unique_ptr<PluginChannel> channel);
  // Disposes the player if that has not happened yet (without waiting).
  ~AudioPlayer();

  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;

  // Stops and rewinds. Nothing when nothing plays.
  async::Future<void> stop();
  // Stops and unloads the clip. Nothing when nothing is loaded.
  async::Future<void> release();
  // Forgets the assets loaded so far.
  async::Future<void> clearAssetCache();
  // Makes the asset at "assets/" + `path` the clip; fails with AssetMissing when the bundle
  // cannot give it.
  async::Future<void> setSourceAsset(const std::string& path);
  // Plays the clip from where it stands.
  async::Future<void> resume();
  // The speed of the clips set from now on (0.5 to 1.5; 1 plays them as recorded), with their
  // pitch kept; the clip already set keeps its speed. Fails for any other speed.
  async::Future<void> setSpeed(double speed);

  // Replaces the handler of the completion event (an empty function removes it).
  void onPlayerComplete(std::function<void()> handler);

  // Releases the clip and stops listening; the player is unusable afterwards.
  async::Future<void> dispose();

 private:
  async::Future<void> call(std::string method, std::vector<std::uint8_t> args = {});
  void handleEvent(std::span<const std::uint8_t> event);

  std::unique_ptr<PluginChannel> channel_;
  std::function<void()> onComplete_;
  // The tag of the latest resume, until the playback is stopped, released, replaced or completed.
  std::optional<std::uint64_t> play_;
  sdk::Subscription events_;
  bool disposed_ = false;
};

}  // namespace audio_player

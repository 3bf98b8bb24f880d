#pragma once
// One clip at a time through SDL_mixer's music stream, with a completion signal that fires only
// for a clip that played to its end.
//
// The mixer calls its music-finished hook both when a clip ends and inside Mix_HaltMusic; the
// player marks a clip as "finishing on its own" while it plays and clears that mark before it
// halts, so the hook can tell the two apart. Method calls come on the platform thread; the
// completion callback runs on the mixer's audio thread.

#include <SDL_mixer.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace audio_player {

class MixerPlayer {
 public:
  using Bytes = std::vector<std::uint8_t>;
  // Reads an asset; throws std::runtime_error with the reason.
  using AssetReader = std::function<Bytes(const std::string& path)>;

  MixerPlayer(AssetReader read, std::function<void()> onCompleted);
  ~MixerPlayer();

  MixerPlayer(const MixerPlayer&) = delete;
  MixerPlayer& operator=(const MixerPlayer&) = delete;

  // Each throws std::runtime_error with a message when the mixer or the asset fails.
  void setSourceAsset(const std::string& path);
  void resume();
  void stop();
  void release();
  void clearCache();

 private:
  void openAudio();
  void closeAudio();
  void halt();
  static void finishedHook();

  AssetReader read_;
  std::function<void()> onCompleted_;
  std::map<std::string, std::shared_ptr<const Bytes>> cache_;
  std::shared_ptr<const Bytes> clipBytes_;  // what music_ decodes from; lives as long as it
  Mix_Music* music_ = nullptr;
  bool audioOpen_ = false;
  std::atomic<bool> playingToEnd_{false};
};

}  // namespace audio_player

#pragma once
// One clip at a time through SDL_mixer's music stream, with a completion signal that fires only
// for a clip that played to its end.
//
// The mixer calls its music-finished hook both when a clip ends and inside Mix_HaltMusic; the
// player marks a clip as "finishing on its own" while it plays and clears that mark before it
// halts, so the hook can tell the two apart. Method calls come on the platform thread; the
// completion callback runs on the mixer's audio thread.
//
// The device is opened by the first load and kept. When SDL reports that an output device went
// away (it goes on consuming the clip at its pace, into nothing), the next call says so with
// SoundUnavailable and lets the device go; the call after that opens it again, so a device
// plugged in meanwhile is found. A device that cannot be opened is tried again by every load.

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform_player.h"

namespace audio_player {

class MixerPlayer final : public PlatformPlayer {
 public:
  explicit MixerPlayer(Completed completed);
  ~MixerPlayer() override;

  MixerPlayer(const MixerPlayer&) = delete;
  MixerPlayer& operator=(const MixerPlayer&) = delete;

  void load(std::shared_ptr<const Bytes> clip, const std::string& path) override;
  void resume(std::uint64_t play) override;
  void stop() override;
  void release() override;

 private:
  void openAudio();
  void closeAudio();
  // Throws SoundUnavailable, having let the device go, when it went away since it was opened.
  void checkDevice();
  void halt();
  static void finishedHook();
  static int SDLCALL watchDevices(void* player, SDL_Event* event);

  Completed completed_;
  std::shared_ptr<const Bytes> clipBytes_;  // what music_ decodes from; lives as long as it
  Mix_Music* music_ = nullptr;
  bool audioOpen_ = false;
  // Set by SDL's event watch, on the thread that notices (the audio thread).
  std::atomic<bool> deviceLost_{false};
  // Both guarded by the hook's mutex: the hook reads the tag of the playback that ended and
  // clears the mark in one step, so a resume of a clip that is just ending either retags the
  // playback before the hook runs or finds it over and plays again.
  bool playingToEnd_ = false;
  std::uint64_t play_ = 0;
};

}  // namespace audio_player

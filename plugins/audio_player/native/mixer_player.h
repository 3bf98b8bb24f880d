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
//
// A clip at another speed than 1 is decoded whole into the device's format when it is set, and
// played through the mixer's music hook instead: each buffer the device pulls is stretched there
// and then (time_stretch.h), and the hook reports the clip's end itself. The hook stands in only
// while such a clip is set: while it does, the mixer plays no music of its own.

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform_player.h"
#include "time_stretch.h"

namespace audio_player {

class MixerPlayer final : public PlatformPlayer {
 public:
  explicit MixerPlayer(Completed completed);
  ~MixerPlayer() override;

  MixerPlayer(const MixerPlayer&) = delete;
  MixerPlayer& operator=(const MixerPlayer&) = delete;

  void load(std::shared_ptr<const Bytes> clip, const std::string& path, double speed) override;
  void resume(std::uint64_t play) override;
  void stop() override;
  void release() override;

 private:
  void openAudio();
  void closeAudio();
  // Throws SoundUnavailable, having let the device go, when it went away since it was opened.
  void checkDevice();
  void halt();
  // The clip decoded and ready to be stretched.
  std::unique_ptr<StretchedClip> decodeStretched(const Bytes& clip, const std::string& path, double speed);
  // Stands the stretching hook in for the mixer's music, or takes it out again.
  void hookMusic(bool stretched);
  static void finishedHook();
  static void stretchedMusic(void*, Uint8* stream, int length);
  static int SDLCALL watchDevices(void* player, SDL_Event* event);

  Completed completed_;
  std::shared_ptr<const Bytes> clipBytes_;  // what music_ decodes from; lives as long as it
  Mix_Music* music_ = nullptr;
  bool audioOpen_ = false;
  bool hooked_ = false;
  // Set by SDL's event watch, on the thread that notices (the audio thread).
  std::atomic<bool> deviceLost_{false};
  // All guarded by the hooks' mutex: a hook reads the tag of the playback that ended and
  // clears the mark in one step, so a resume of a clip that is just ending either retags the
  // playback before the hook runs or finds it over and plays again.
  bool playingToEnd_ = false;
  std::uint64_t play_ = 0;
  // The clip at another speed, and whether the hook is reading it out.
  std::unique_ptr<StretchedClip> stretched_;
  bool stretchedPlaying_ = false;
};

}  // namespace audio_player

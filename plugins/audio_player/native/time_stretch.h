#pragma once
// A decoded clip played faster or slower with its pitch kept, for speech: SoundTouch's time
// stretch, read out in pieces as a device asks for them.
//
// Each read stretches only as much of the clip as it hands out, so the first piece costs the
// same few milliseconds whatever the clip's length, and the rest is stretched while the first
// plays. Stretching a whole clip before playing it would keep a learner waiting in proportion to
// its length, and at the slowest speed longer than the pause between two clips.
//
// Not thread-safe: a player reads from one thread at a time, or under its own lock.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio_player/protocol.h"

namespace soundtouch {
class SoundTouch;
}

namespace audio_player {

class StretchedClip {
 public:
  // `samples`: the clip's interleaved 16-bit frames of `channels` (1 to 16) at `sampleRate`;
  // `speed` is a playable speed (protocol::isPlayableSpeed). Throws std::invalid_argument otherwise.
  StretchedClip(std::vector<std::int16_t> samples, std::uint32_t sampleRate, std::uint16_t channels, double speed);
  ~StretchedClip();

  StretchedClip(const StretchedClip&) = delete;
  StretchedClip& operator=(const StretchedClip&) = delete;

  // Writes the next stretched frames into `out` (room for `frames` whole frames) and answers how
  // many it wrote: as many as fit, fewer only when the clip ends, none once it has ended.
  std::size_t read(std::int16_t* out, std::size_t frames);
  // Back to the clip's start.
  void rewind();
  // Whether every frame has been read.
  bool ended() const { return ended_; }

  std::uint16_t channels() const { return channels_; }

 private:
  // Gives the stretch the next block of the clip, or its end; false when there is nothing left
  // to give.
  bool feed();

  std::vector<std::int16_t> samples_;
  std::uint16_t channels_;
  std::unique_ptr<soundtouch::SoundTouch> stretch_;
  std::vector<float> block_;  // one block of float samples, on its way in or out
  std::size_t nextFrame_ = 0;  // the first frame of the clip not yet given to the stretch
  bool flushed_ = false;
  bool ended_ = false;
};

}  // namespace audio_player

#pragma once
// The audio player's failure for sound that cannot be had at all, on both sides of its channel:
// the native players throw it, the channel carries its kind (audio_player/protocol.h), and the
// application side (AudioPlayer) throws it again, so that an application can tell it apart from
// a clip that fails.

#include <stdexcept>

namespace audio_player {

// The platform cannot play sound at all: no output device, one that went away, or no decoder on
// this system. The message is the plain reason, fit to show the learner; nothing is remembered,
// so the next call tries the device (or the decoder) again.
class SoundUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace audio_player

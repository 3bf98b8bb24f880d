#pragma once
// What the channel needs from a platform's audio: one clip at a time, decoded from an asset's
// bytes, played on the platform's output, and a signal when a playback reaches the clip's end.
//
// The channel calls these from the platform thread, one at a time; `Completed` may run on any
// thread (an audio callback, a player's own thread).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio_player/sound_unavailable.h"

namespace audio_player {

class PlatformPlayer {
 public:
  using Bytes = std::vector<std::uint8_t>;
  // The playback tagged `play` played the clip to its end. Once per playback; never for one that
  // was stopped, released or replaced.
  using Completed = std::function<void(std::uint64_t play)>;

  virtual ~PlatformPlayer() = default;

  // Decodes `clip` (the asset's bytes; `path` names it in messages) and makes it the clip to
  // play, after stopping and unloading the one before, at `speed` (protocol::isPlayableSpeed)
  // with its pitch kept; at 1 it plays as decoded. Throws SoundUnavailable when there is no
  // audio device (or it went away since the call before), else std::runtime_error with the
  // reason (undecodable); a clip that cannot be decoded leaves the one before as it was.
  virtual void load(std::shared_ptr<const Bytes> clip, const std::string& path, double speed) = 0;
  // Plays the clip from where it stands (its start after a stop or its end) as playback `play`;
  // while it plays, the playback goes on under the new tag. Throws SoundUnavailable when the
  // device is missing or went away, std::runtime_error when no clip is loaded.
  virtual void resume(std::uint64_t play) = 0;
  // Stops and rewinds; nothing when nothing plays.
  virtual void stop() = 0;
  // Stops and unloads the clip; nothing when nothing is loaded.
  virtual void release() = 0;
};

// The player of the platform this plug-in is built for.
std::unique_ptr<PlatformPlayer> makePlatformPlayer(PlatformPlayer::Completed completed);

}  // namespace audio_player

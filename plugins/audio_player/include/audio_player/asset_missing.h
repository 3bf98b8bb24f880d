#pragma once
// The audio player's failure for a clip that the asset bundle cannot give, on both sides of its
// channel: the native side throws it when the bundle refuses to read the asset, the channel
// carries its kind (audio_player/protocol.h), and the application side (AudioPlayer) throws it
// again, so that an application can tell a missing clip from no sound at all (SoundUnavailable)
// and from a clip that is there but fails.

#include <stdexcept>

namespace audio_player {

// The bundle has no asset at the path given to setSourceAsset, or none that can be read (a
// folder, a link out of the bundle). The message is the engine's reason, which names the path.
// Nothing changed: the clip set before, if any, stays unloaded or loaded as it was.
class AssetMissing : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace audio_player

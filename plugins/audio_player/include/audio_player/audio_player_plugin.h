#pragma once
// The audio player plug-in's native side: registration with an engine, and the channel protocol
// its application side (AudioPlayer) speaks.
//
// Channel "audio_player", methods (replies empty):
//   setSourceAsset(path)  `path`, UTF-8, names an asset in the bundle ("assets/split.mp3"): loads
//                         it and makes it the clip to play at the speed set last (setSpeed),
//                         stopping what played before; fails
//                         when the asset is missing or cannot be decoded, or when there is no
//                         audio device
//   resume(play)          `play`, 8 bytes little-endian, is a number the application side picks
//                         for this playback: plays the clip from where it stands (from its start
//                         after a stop or after its end) and tags the playback with `play`; while
//                         the clip plays, it goes on playing under the new tag. Fails when no
//                         clip is loaded
//   stop()                stops and rewinds; nothing when nothing plays
//   release()             stops and unloads the clip; nothing when nothing is loaded
//   clearCache()          forgets the assets loaded so far (the current clip stays playable)
//   setSpeed(speed)       `speed`, an IEEE 754 double in 8 bytes little-endian, from 0.5 to 1.5:
//                         the clips set from then on play at that speed with their pitch kept;
//                         the clip already set keeps the speed it was set at. Until the first
//                         call the speed is 1, at which a clip plays as decoded. Fails for any
//                         other value, changing nothing
// A failed call answers with its reason; a failure because there is no sound at all (no device,
// one that went away, no decoder) puts the code "sound-unavailable:" before it, and
// setSourceAsset's failure for an asset the bundle cannot give puts "asset-missing:" before it
// (protocol.h).
// Events start with their name. "completed", then the playback's 8-byte tag (little-endian):
// the playback with that tag played the clip to its end. A stop, a release or a new source never
// raises it. The tag lets the application side tell a clip's completion from one that was on
// its way when it stopped that clip and went on to the next.
//
// The platform plays one clip at a time, so the plug-in does too.

#include "plume/plugin_registrar.h"

#if defined(_WIN32)
#if defined(AUDIO_PLAYER_BUILDING_PLUGIN)
#define AUDIO_PLAYER_EXPORT __declspec(dllexport)
#else
#define AUDIO_PLAYER_EXPORT __declspec(dllimport)
#endif
#else
#define AUDIO_PLAYER_EXPORT __attribute__((visibility("default")))
#endif

#define AUDIO_PLAYER_PLUGIN_NAME "AudioPlayerPlugin"
#define AUDIO_PLAYER_CHANNEL "audio_player"

#ifdef __cplusplus
extern "C" {
#endif

// Registers the plug-in with an engine: on the platform thread, once per engine.
AUDIO_PLAYER_EXPORT void AudioPlayerPluginRegisterWithRegistrar(PlumePluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

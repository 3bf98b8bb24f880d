#pragma once
// The audio player plug-in's native side: registration with an engine, and the channel protocol
// its application side (AudioPlayer) speaks.
//
// Channel "audio_player", methods (arguments UTF-8, replies empty):
//   setSourceAsset(path)  loads the asset at `path` in the bundle ("assets/split.mp3") and makes
//                         it the clip to play, stopping what played before; fails when the asset
//                         is missing or cannot be decoded
//   resume()              plays the clip from where it stands (from its start after a stop)
//   stop()                stops and rewinds; nothing when nothing plays
//   release()             stops and unloads the clip; nothing when nothing is loaded
//   clearCache()          forgets the assets loaded so far (the current clip stays playable)
// Events carry their name as payload. "completed": the clip played to its end. A stop, a release or a new
// source never raises it.
//
// The mixer has one music stream, so the plug-in plays one clip at a time.

#include "plume/plugin_registrar.h"

#if defined(_WIN32)
#define AUDIO_PLAYER_EXPORT __declspec(dllexport)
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

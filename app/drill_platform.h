#pragma once
// What the drill needs from the platform, as narrow interfaces so that tests can replace each one:
// the audio player, the asset bundle, the device services (clipboard, wake lock, orientations,
// windows) and the random draws. Everything is called on the UI thread; futures complete there
// too. The application library implements them on the sdk (app_main.cpp).

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "async/future.h"
#include "sdk/orientation.h"

namespace lirra {

// The player cannot play sound at all: no output device, one that went away, or no decoder on
// this system. what() is the plain reason. Nothing is remembered: the next call tries again.
class SoundUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The asset bundle cannot give the clip a source names (it is not there, or cannot be read).
// what() is the reason, which names the path. Nothing else changed: the player plays on as it
// would have.
class AssetMissing : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Plays one asset clip at a time.
class ClipPlayer {
 public:
  virtual ~ClipPlayer() = default;

  virtual async::Future<void> stop() = 0;
  // Lets go of the current source.
  virtual async::Future<void> release() = 0;
  // Empties the player's cache of asset copies, if it keeps one.
  virtual async::Future<void> clearCache() = 0;
  // `path` is relative to the asset root "assets/"; fails with AssetMissing when there is no such
  // asset, with SoundUnavailable when there is no sound at all, and otherwise for a clip that
  // cannot be played (one that does not decode).
  virtual async::Future<void> setSourceAsset(std::string path) = 0;
  // Starts (or continues) playing the source; fails with SoundUnavailable as above.
  virtual async::Future<void> resume() = 0;
  // The speed of the sources set from now on, with their pitch kept (0.5 to 1.5; at 1 they play
  // as recorded).
  virtual async::Future<void> setSpeed(double speed) = 0;
  // `listener` runs on the UI thread once each time a clip plays to its end, never for a clip
  // that was stopped or released. One listener; it lives as long as the player.
  virtual void onComplete(std::function<void()> listener) = 0;
  virtual async::Future<void> dispose() = 0;
};

// The shipped assets, by full bundle path ("assets/pub/0.txt").
class AssetLoader {
 public:
  virtual ~AssetLoader() = default;
  // The asset's bytes; fails when it does not exist.
  virtual async::Future<std::string> load(std::string path) = 0;
};

class DeviceServices {
 public:
  virtual ~DeviceServices() = default;
  // The clipboard's plain text, or nothing when it holds none.
  virtual async::Future<std::optional<std::string>> clipboardText() = 0;
  virtual async::Future<void> setClipboardText(std::string text) = 0;
  virtual async::Future<void> setWakeLock(bool on) = 0;
  virtual async::Future<void> setPreferredOrientations(std::vector<sdk::Orientation> orientations) = 0;
  // Brings the window of another running Lirra to the front; false when there is none, or when
  // the platform leaves that to its window manager.
  virtual async::Future<bool> showOtherInstance() = 0;
  // Closes this program's window, as the learner would.
  virtual void closeWindow() = 0;
};

// A source of uniform draws: `draw(k)` is an integer from 0 to k - 1. Each call of the factory
// makes a fresh generator.
using RandomDraw = std::function<std::int64_t(std::int64_t bound)>;
using RandomSource = std::function<RandomDraw()>;

// Fresh non-cryptographic generators seeded from the system.
RandomSource systemRandomSource();

}  // namespace lirra

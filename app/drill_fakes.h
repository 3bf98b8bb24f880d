#pragma once
// Stand-ins for the drill's platform: assets held in memory, a fake audio player and recorded
// device services. Each completes at once (assets on a later turn, as the real bundle's do).
// Test and benchmark utility only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/drill_platform.h"
#include "async/event_loop.h"
#include "async/future.h"

namespace lirra::testing {

// Assets by full bundle path. Loads complete on a later turn of the loop, as the real bundle's do.
class MemoryAssets final : public AssetLoader {
 public:
  std::map<std::string, std::string> files;
  std::vector<std::string> requests;

  bool has(const std::string& path) const { return files.contains(path); }

  async::Future<std::string> load(std::string path) override {
    requests.push_back(path);
    async::Promise<std::string> promise;
    auto future = promise.future();
    auto found = files.find(path);
    std::optional<std::string> bytes;
    if (found != files.end()) bytes = found->second;
    async::EventLoop::current()->post([promise = std::move(promise), bytes, path]() mutable {
      if (bytes) {
        promise.setValue(*bytes);
      } else {
        promise.setError(std::make_exception_ptr(std::runtime_error("Unable to load asset: " + path)));
      }
    });
    return future;
  }

  // A grade of `count` sentences: n.txt holds "name n", "value n" and "say n"; with clips for
  // both sides, and the two shared clips.
  void addGrade(const std::string& folder, int count) {
    for (int n = 0; n < count; ++n) {
      const std::string base = "assets/" + folder + "/" + std::to_string(n);
      files[base + ".txt"] = sentenceText(n);
      files[base + ".mp3"] = "mp3";
      files[base + "v.mp3"] = "mp3";
    }
    files["assets/space.mp3"] = "mp3";
    files["assets/split.mp3"] = "mp3";
  }
  static std::string sentenceText(int n) {
    return "name " + std::to_string(n) + "\nvalue " + std::to_string(n) + "\nsay " + std::to_string(n);
  }
};

// Records every call; completes at once. A source fails like the real player's when the asset
// is not in `assets` (with AssetMissing). `finishClip` plays the current clip to its end.
//
// While `holding` is set, calls queue up instead, as they do on the way to the real player;
// `releaseHeld` then carries out every queued call in order and completes its future (whose
// awaiters go on at later turns of the loop).
//
// While `answerLater` is set, each call is carried out and answered on a later turn of the loop,
// as the real player's are (its calls and replies cross the engine).
//
// While `finishAtOnce` is set, every clip plays to its end as soon as it starts: its completion
// comes on a later turn of the loop (unless the clip was stopped, released or replaced first), so
// that a drill races through its steps as fast as the loop turns.
class FakePlayer final : public ClipPlayer {
 public:
  explicit FakePlayer(const MemoryAssets& assets) : assets_(assets) {}

  std::vector<std::string> calls;
  std::vector<std::string> played;  // the source of every resume
  std::vector<double> playedSpeeds;  // the speed each of them was set at
  std::optional<std::string> source;
  double speed = 1;                  // of the sources set from now on
  double sourceSpeed = 1;
  bool playing = false;
  bool holding = false;
  bool answerLater = false;
  bool finishAtOnce = false;
  // While set there is no sound: sources and resumes fail with SoundUnavailable and this reason.
  std::optional<std::string> noSound;

  async::Future<void> stop() override { return record("stop", [this] { playing = false; }); }
  async::Future<void> release() override {
    return record("release", [this] {
      playing = false;
      source.reset();
    });
  }
  async::Future<void> clearCache() override { return record("clearCache", [] {}); }
  async::Future<void> setSourceAsset(std::string path) override {
    return record("source " + path, [this, path] {
      if (noSound) throw SoundUnavailable(*noSound);
      if (!assets_.has("assets/" + path)) throw AssetMissing("asset \"assets/" + path + "\" not found in the bundle");
      source = path;
      sourceSpeed = speed;
    });
  }
  async::Future<void> setSpeed(double value) override {
    return record("speed " + std::to_string(value).substr(0, 3), [this, value] { speed = value; });
  }
  async::Future<void> resume() override {
    return record("resume", [this] {
      if (noSound) throw SoundUnavailable(*noSound);
      if (source) {
        playing = true;
        played.push_back(*source);
        playedSpeeds.push_back(sourceSpeed);
        if (finishAtOnce) {
          async::EventLoop::current()->post([this, alive = std::weak_ptr<int>(alive_), playback = ++playbacks_] {
            if (!alive.expired() && playing && playback == playbacks_) finishClip();
          });
        }
      }
    });
  }
  void onComplete(std::function<void()> listener) override { listener_ = std::move(listener); }
  async::Future<void> dispose() override { return record("dispose", [] {}); }

  // False when nothing is playing, so no completion can come.
  bool finishClip() {
    if (!playing) return false;
    playing = false;
    listener_();
    return true;
  }

  void releaseHeld() {
    auto held = std::move(held_);
    held_.clear();
    for (auto& [effect, promise] : held) complete(effect, promise);
  }

 private:
  async::Future<void> record(std::string call, std::function<void()> effect) {
    calls.push_back(std::move(call));
    async::Promise<void> promise;
    auto future = promise.future();
    if (holding) {
      held_.emplace_back(std::move(effect), std::move(promise));
    } else if (answerLater) {
      async::EventLoop::current()->post(
          [alive = std::weak_ptr<int>(alive_), effect = std::move(effect), promise = std::move(promise)]() mutable {
            // A player gone meanwhile answers nothing: its promise breaks.
            if (!alive.expired()) complete(effect, promise);
          });
    } else {
      complete(effect, promise);
    }
    return future;
  }
  static void complete(const std::function<void()>& effect, async::Promise<void>& promise) {
    try {
      effect();
      promise.setValue();
    } catch (...) {
      promise.setError(std::current_exception());
    }
  }

  const MemoryAssets& assets_;
  std::function<void()> listener_;
  // Counts the playbacks that finishAtOnce started: a completion is for the latest one only.
  std::uint64_t playbacks_ = 0;
  // Gone with the player: a completion posted for a player that went meanwhile does nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>();
  std::vector<std::pair<std::function<void()>, async::Promise<void>>> held_;
};

class RecordingDevice final : public DeviceServices {
 public:
  std::optional<std::string> clipboard;
  std::vector<bool> wakeLocks;
  std::vector<std::vector<sdk::Orientation>> orientations;
  // Whether another Lirra's window is there to be shown; how often this one was closed.
  bool otherInstance = false;
  int closes = 0;

  async::Future<std::optional<std::string>> clipboardText() override {
    return async::Future<std::optional<std::string>>::ready(clipboard);
  }
  async::Future<void> setClipboardText(std::string text) override {
    clipboard = std::move(text);
    return async::Future<void>::ready();
  }
  async::Future<void> setWakeLock(bool on) override {
    wakeLocks.push_back(on);
    return async::Future<void>::ready();
  }
  async::Future<void> setPreferredOrientations(std::vector<sdk::Orientation> list) override {
    orientations.push_back(std::move(list));
    return async::Future<void>::ready();
  }
  async::Future<bool> showOtherInstance() override { return async::Future<bool>::ready(otherInstance); }
  void closeWindow() override { ++closes; }
};

// Draws from one seeded generator for the whole test, so that statistics are reproducible.
inline RandomSource seededRandom(std::uint64_t seed) {
  auto generator = std::make_shared<std::mt19937_64>(seed);
  return [generator] {
    return RandomDraw([generator](std::int64_t bound) {
      return std::uniform_int_distribution<std::int64_t>(0, bound - 1)(*generator);
    });
  };
}

}  // namespace lirra::testing

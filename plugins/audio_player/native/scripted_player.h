#pragma once
// Test support for the channel: a platform player whose playbacks end when the test says so, and
// a host that serves assets from memory and holds sent events until the test delivers them.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform_player.h"
#include "player_channel.h"

namespace audio_player::testing {

// A speed as people write it: 0.7, 1.3.
inline std::string speedText(double speed) {
  std::ostringstream text;
  text << speed;
  return text.str();
}

class ScriptedPlayer final : public PlatformPlayer {
 public:
  explicit ScriptedPlayer(Completed completed) : completed_(std::move(completed)) {}

  // Clips with these paths fail to decode.
  std::set<std::string> undecodable;
  // While set, there is no device: loads and resumes fail with SoundUnavailable and this reason.
  std::optional<std::string> noSound;
  // "load PATH" (at 1, else "load PATH at 0.7"), "resume N", "stop", "release", in the order
  // they came.
  std::vector<std::string> calls;
  std::optional<std::string> clip;
  std::optional<std::uint64_t> playing;

  void load(std::shared_ptr<const Bytes>, const std::string& path, double speed) override {
    calls.push_back("load " + path + (speed == 1 ? "" : " at " + speedText(speed)));
    if (noSound) throw SoundUnavailable(*noSound);
    if (undecodable.contains(path)) throw std::runtime_error("cannot decode " + path);
    playing.reset();
    clip = path;
  }
  void resume(std::uint64_t play) override {
    calls.push_back("resume " + std::to_string(play));
    if (noSound) throw SoundUnavailable(*noSound);
    if (!clip) throw std::runtime_error("no source is set");
    playing = play;
  }
  void stop() override {
    calls.push_back("stop");
    playing.reset();
  }
  void release() override {
    calls.push_back("release");
    playing.reset();
    clip.reset();
  }

  // The clip reaches its end: the playback reports its completion, as the platform's audio does.
  void finish() {
    if (!playing) throw std::logic_error("nothing plays");
    completed_(*std::exchange(playing, std::nullopt));
  }

 private:
  Completed completed_;
};

class MemoryHost final : public PlayerChannel::Host {
 public:
  std::map<std::string, PlayerChannel::Bytes> assets;
  int reads = 0;
  // Sent and not yet delivered.
  std::deque<PlayerChannel::Bytes> events;

  PlayerChannel::Bytes readAsset(const std::string& path) override {
    ++reads;
    const auto found = assets.find(path);
    if (found == assets.end()) throw std::runtime_error("asset \"" + path + "\" not found in the bundle");
    return found->second;
  }
  void sendEvent(std::span<const std::uint8_t> event) override { events.emplace_back(event.begin(), event.end()); }
};

// A channel on a MemoryHost with a ScriptedPlayer, which stays reachable.
struct ScriptedChannel {
  ScriptedChannel() : channel(host, [this](PlatformPlayer::Completed completed) {
    auto made = std::make_unique<ScriptedPlayer>(std::move(completed));
    player = made.get();
    return made;
  }) {}

  MemoryHost host;
  ScriptedPlayer* player = nullptr;
  PlayerChannel channel;
};

}  // namespace audio_player::testing

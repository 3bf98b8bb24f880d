#pragma once
// Test support for the channel on a platform's real player: a host that serves the source tree's
// assets (and clips a test makes) and keeps the events it is sent, and a playback whose samples
// are read back from what the test's audio device wrote to a file (SDL's disk driver, ALSA's
// file plug-in under Wine). LIRRA_ASSETS_DIR names the assets folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "audio_player/protocol.h"
#include "player_channel.h"
#include "testing/sound_measures.h"

namespace audio_player::testing {

using Bytes = PlayerChannel::Bytes;
using namespace std::chrono_literals;

inline Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline Bytes bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// Assets from the source tree, plus clips made in the test; events kept as they come, from any
// thread.
class RecordingHost final : public PlayerChannel::Host {
 public:
  std::map<std::string, Bytes> made;

  Bytes readAsset(const std::string& path) override {
    if (const auto found = made.find(path); found != made.end()) return found->second;
    return readFile(std::filesystem::path(LIRRA_ASSETS_DIR) / std::filesystem::path(path).lexically_relative("assets"));
  }

  void sendEvent(std::span<const std::uint8_t> event) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(event.begin(), event.end());
    changed_.notify_all();
  }

  // The events once there are `count` of them (or, after a minute, those there are), as
  // "completed N" or, for anything else, its size.
  std::vector<std::string> waitForEvents(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 60s, [&] { return events_.size() >= count; });
    std::vector<std::string> described;
    for (const Bytes& event : events_) {
      const auto play = protocol::completedPlay(event);
      described.push_back(play ? "completed " + std::to_string(*play) : std::to_string(event.size()) + " bytes");
    }
    return described;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Bytes> events_;
};

// The 16-bit samples in a capture file so far.
inline std::vector<std::int16_t> capturedSamples(const std::filesystem::path& capture) {
  const Bytes bytes = std::filesystem::exists(capture) ? readFile(capture) : Bytes{};
  std::vector<std::int16_t> samples(bytes.size() / sizeof(std::int16_t));
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(std::int16_t));
  return samples;
}

// Plays `path` at `speed` as playback `play` and answers the samples the device wrote to
// `capture` (of `channels` channels) meanwhile, once the playback has completed and the device's
// last writes, which may follow the completion, are in: the sound is followed by a quarter of a
// second of silence, or the file has stopped growing for a second. Empty when the playback did
// not complete within a minute.
inline std::vector<std::int16_t> playCaptured(PlayerChannel& channel, RecordingHost& host, const std::string& path,
                                              double speed, std::uint64_t play, const std::filesystem::path& capture,
                                              std::size_t channels) {
  const std::size_t events = host.waitForEvents(0).size();
  channel.call("setSpeed", protocol::encodeSpeed(speed));
  channel.call("setSourceAsset", bytesOf(path));
  // After the source: a device opened for it starts its file anew.
  const std::size_t from = capturedSamples(capture).size() / channels * channels;
  channel.call("resume", protocol::encodePlayNumber(play));
  const std::vector<std::string> described = host.waitForEvents(events + 1);
  if (described.size() <= events || described[events] != "completed " + std::to_string(play)) return {};
  std::vector<std::int16_t> played;
  std::size_t size = 0;
  auto grew = std::chrono::steady_clock::now();
  const auto deadline = grew + 60s;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::vector<std::int16_t> all = capturedSamples(capture);
    if (all.size() != size) grew = std::chrono::steady_clock::now();
    size = all.size();
    played.assign(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
    const auto span = lirra::testing::audibleSpan(played, channels);
    const std::size_t quietAfter = span ? played.size() / channels - span->end : 0;
    if ((span && quietAfter >= 44100 / 4) || std::chrono::steady_clock::now() - grew > 1s) break;
    std::this_thread::sleep_for(20ms);
  }
  return played;
}

// The clips both players' speed tests play, in turn: a tone the test makes and a shipped clip at
// 0.7, then a clip at 1 again, which must play as decoded. The tone is added under its path by the
// test, as `toneWav(440, 2, 0.1, 44100)`.
struct SpeedCase {
  const char* path;
  double speed;
  std::uint64_t play;
};
inline constexpr SpeedCase kSpeedCases[] = {{"assets/tone.wav", 0.7, 51}, {"assets/pub/43.mp3", 0.7, 52}, {"assets/pub/5.mp3", 1, 53}};

}  // namespace audio_player::testing

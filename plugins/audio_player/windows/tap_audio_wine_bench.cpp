// Tap to the first audio sample under Wine, for the Windows plug-in: what a tap on a row asks of
// the plug-in (stop, release, clear the cache, set the clip, resume, as the drill does) made
// through the channel's real dispatch on the Windows player, timed to the moment the clip reaches
// Wine's ALSA default device. That device is a file behind ALSA's null output (the capture HOME
// of CMakeLists.txt), so the clip's first frame is seen as the moment the file grows past it.
//
// The nearest honest proxy for a listener's wait, and a lower bound of it: the null output has
// no hardware buffer to wait behind, and it takes samples at four times the real pace, so the
// clip's own leading silence (about 0.15 s) passes in a quarter of its time. The first figure is
// therefore the one to set beside Linux's "to the clip's first buffer".
//
// The same taps at 0.7x and 1.3x, where the clip reaches the device stretched (so no longer
// sample for sample): there the first audible sample (from -40 dBFS) is what is timed, and at
// 1.0x too, to set beside them.
//
// Run: ninja -C build/windows run_audio_player_tap_wine_bench (with ./dev's Wine environment:
// WINEPREFIX=build/windows/wineprefix, WINEDEBUG=-all).

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio_player/protocol.h"
#include "host/linux/bench/figures.h"
#include "mp3_decoder.h"
#include "player_channel.h"

namespace audio_player {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = PlayerChannel::Bytes;
using namespace std::chrono_literals;

constexpr int kTaps = 10;
// -40 dBFS of 16-bit samples, as Linux's bench counts a sample audible.
constexpr int kAudible = 328;
// The first row's first side, which a tap on it plays first.
constexpr const char* kClip = "assets/pub/0.mp3";

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

long long fileSize(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return 0;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

double msBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

class Host final : public PlayerChannel::Host {
 public:
  Bytes readAsset(const std::string& path) override {
    return readFile(fs::path(LIRRA_ASSETS_DIR) / fs::path(path).lexically_relative("assets"));
  }
  void sendEvent(std::span<const std::uint8_t>) override {
    std::lock_guard lock(mutex_);
    ++events_;
    changed_.notify_all();
  }
  bool waitForEvents(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 30s, [&] { return events_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int events_ = 0;
};

struct Tap {
  double decodeMs = -1;      // the set-source call: asset read and decode (and, first, the device)
  double firstFrameMs = -1;  // tap to the clip's first frame in the device's file
  double resumeToFirstFrameMs = -1;
  double firstSoundMs = -1;    // tap to its first non-zero sample there
  double firstAudibleMs = -1;  // tap to its first sample from -40 dBFS there
};

struct Growth {
  Clock::time_point at;
  long long size;
};

// Where the clip's sound starts in the recording, searched from `from` (samples).
std::size_t findSound(std::span<const std::int16_t> recording, std::span<const std::int16_t> sound, std::size_t from) {
  const auto found = std::search(recording.begin() + static_cast<std::ptrdiff_t>(from), recording.end(),
                                 sound.begin(), sound.end());
  return found == recording.end() ? std::string::npos : static_cast<std::size_t>(found - recording.begin());
}

// A tap at `speed`, which the channel has been told already (as the drill tells it once, when the
// learner changes it).
Tap tap(PlayerChannel& channel, Host& host, int number, const Pcm& clip, std::size_t leadingSilence, double speed) {
  const char* capture = AUDIO_PLAYER_CAPTURE_FILE;
  const long long before = fileSize(capture);
  const std::string path = kClip;
  std::vector<Growth> growth;
  growth.reserve(1 << 16);

  const auto tapped = Clock::now();
  channel.call("stop", {});
  channel.call("release", {});
  channel.call("clearCache", {});
  channel.call("setSourceAsset", Bytes(path.begin(), path.end()));
  const auto decoded = Clock::now();
  channel.call("resume", protocol::encodePlayNumber(static_cast<std::uint64_t>(number)));
  const auto resumed = Clock::now();

  // Notes every growth of the file until the clip has played. The device's first opening empties
  // the file: the recording then starts afresh.
  long long start = before;
  long long last = before;
  while (last < start + static_cast<long long>(static_cast<double>(leadingSilence + clip.samples.size()) * 2 / speed) &&
         Clock::now() - tapped < 10s) {
    const long long size = fileSize(capture);
    if (size < start) start = 0;
    if (size != last) growth.push_back({Clock::now(), last = size});
  }
  host.waitForEvents(number);

  Tap figures;
  figures.decodeMs = msBetween(tapped, decoded);
  const Bytes bytes = readFile(capture);
  std::vector<std::int16_t> recording(bytes.size() / 2);
  std::memcpy(recording.data(), bytes.data(), recording.size() * 2);
  const auto reached = [&](std::size_t sample) -> double {
    for (const Growth& g : growth) {
      if (g.size >= static_cast<long long>(sample + 1) * 2) return msBetween(tapped, g.at);
    }
    return -1;
  };
  const auto audible = std::find_if(recording.begin() + std::min<std::ptrdiff_t>(start / 2, std::ssize(recording)),
                                    recording.end(), [](std::int16_t s) { return std::abs(s) >= kAudible; });
  if (audible != recording.end()) figures.firstAudibleMs = reached(static_cast<std::size_t>(audible - recording.begin()));
  if (speed != 1) return figures;
  const auto sound = std::span<const std::int16_t>(clip.samples).subspan(leadingSilence, 256);
  const std::size_t soundAt = findSound(recording, sound, static_cast<std::size_t>(start / 2));
  if (soundAt == std::string::npos || soundAt < leadingSilence) return figures;
  figures.firstFrameMs = reached(soundAt - leadingSilence);
  figures.firstSoundMs = reached(soundAt);
  if (figures.firstFrameMs >= 0) figures.resumeToFirstFrameMs = figures.firstFrameMs - msBetween(tapped, resumed);
  return figures;
}

int run() {
  const Pcm clip = Mp3Decoder().decode(readFile(fs::path(LIRRA_ASSETS_DIR) / "pub/0.mp3"));
  std::size_t leadingSilence = 0;
  while (leadingSilence < clip.samples.size() && clip.samples[leadingSilence] == 0) ++leadingSilence;

  Host host;
  PlayerChannel channel(host, &makePlatformPlayer);
  int number = 1;
  const Tap first = tap(channel, host, number++, clip, leadingSilence, 1);

  struct Series {
    double speed = 1;
    std::vector<double> decode{}, firstFrame{}, resumeToFirstFrame{}, firstSound{}, firstAudible{};
  };
  Series series[3];
  series[1].speed = 0.7;
  series[2].speed = 1.3;
  for (Series& s : series) {
    channel.call("setSpeed", protocol::encodeSpeed(s.speed));
    for (int i = 0; i < kTaps; ++i) {
      const Tap later = tap(channel, host, number++, clip, leadingSilence, s.speed);
      s.decode.push_back(later.decodeMs);
      if (later.firstFrameMs >= 0) s.firstFrame.push_back(later.firstFrameMs);
      if (later.resumeToFirstFrameMs >= 0) s.resumeToFirstFrame.push_back(later.resumeToFirstFrameMs);
      if (later.firstSoundMs >= 0) s.firstSound.push_back(later.firstSoundMs);
      if (later.firstAudibleMs >= 0) s.firstAudible.push_back(later.firstAudibleMs);
    }
  }

  std::printf("tap to first audio sample under Wine: Media Foundation and waveOut, ALSA file device on the null output\n");
  std::printf("  %-58s %8.1f ms\n", "first tap (opens the device): set-source call", first.decodeMs);
  std::printf("  %-58s %8.1f ms\n", "first tap (opens the device): to the clip's first frame", first.firstFrameMs);
  const Series& normal = series[0];
  lirra::bench::printFigure("later taps: set-source call (read and decode)", normal.decode, "ms");
  lirra::bench::printFigure("later taps: to the clip's first frame", normal.firstFrame, "ms");
  lirra::bench::printFigure("later taps: resume to the clip's first frame", normal.resumeToFirstFrame, "ms");
  lirra::bench::printFigure("later taps: to the first non-zero sample (4x-paced silence)", normal.firstSound, "ms");
  for (const Series& s : series) {
    char speed[8];
    std::snprintf(speed, sizeof speed, "%.1fx", s.speed);
    if (s.speed != 1) lirra::bench::printFigure(std::string("later taps at ") + speed + ": set-source call (read, decode)", s.decode, "ms");
    lirra::bench::printFigure(std::string("later taps at ") + speed + ": to the first audible sample (goal 60 ms)", s.firstAudible, "ms");
  }
  lirra::bench::printMachineLoad();
  return 0;
}

}  // namespace
}  // namespace audio_player

int main() {
  try {
    return audio_player::run();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tap_audio_wine_bench: %s\n", error.what());
    return 1;
  }
}

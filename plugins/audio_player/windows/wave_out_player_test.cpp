// The channel on the Windows player: real clips decoded by Media Foundation and played by
// waveOut on Wine's ALSA default device. The capture run's device is a file behind ALSA's null
// output (see CMakeLists.txt), so what was played can be read back; the other run has none.

#include "wave_out_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "audio_player/protocol.h"
#include "player_channel.h"
#include "player_test_support.h"

namespace audio_player {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Bytes;
using testing::bytesOf;
using testing::readFile;
using testing::RecordingHost;

struct WaveOutPlayerTest : ::testing::Test {
  void call(std::string_view method, const Bytes& args = {}) { channel.call(method, args); }
  void resume(std::uint64_t play) { call("resume", protocol::encodePlayNumber(play)); }
  void setSource(std::string_view path) { call("setSourceAsset", bytesOf(path)); }

  RecordingHost host;
  PlayerChannel channel{host, &makePlatformPlayer};
};

// The samples of `clip` from its first sound to its last.
std::span<const std::int16_t> audible(const Pcm& clip) {
  const auto loud = [](std::int16_t sample) { return sample != 0; };
  const auto first = std::find_if(clip.samples.begin(), clip.samples.end(), loud);
  const auto last = std::find_if(clip.samples.rbegin(), clip.samples.rend(), loud).base();
  return {first, last};
}

// How often `needle` occurs whole in the capture file so far.
std::size_t timesCaptured(std::span<const std::int16_t> needle) {
  const std::vector<std::int16_t> captured = testing::capturedSamples(AUDIO_PLAYER_CAPTURE_FILE);
  std::size_t times = 0;
  for (auto at = captured.begin();; ++at) {
    at = std::search(at, captured.end(), needle.begin(), needle.end());
    if (at == captured.end()) return times;
    ++times;
  }
}

TEST_F(WaveOutPlayerTest, AClipPlayedToItsEndCompletesOnceAndReachesTheDeviceWhole) {
  setSource("assets/split.mp3");
  resume(11);
  EXPECT_EQ(host.waitForEvents(1), std::vector<std::string>{"completed 11"});
  // Played again, from its start: the next event is the second playback's.
  resume(12);
  EXPECT_EQ(host.waitForEvents(2), (std::vector<std::string>{"completed 11", "completed 12"}));

  // The device opened for this test (which empties the file) and got the clip twice, sample for
  // sample.
  const Pcm split = Mp3Decoder().decode(readFile(fs::path(LIRRA_ASSETS_DIR) / "split.mp3"));
  // The device's last writes may follow the completion.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (timesCaptured(audible(split)) < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(timesCaptured(audible(split)), 2u);
  EXPECT_EQ(host.waitForEvents(0).size(), 2u);
}

TEST_F(WaveOutPlayerTest, AResumeWhileTheClipPlaysRetagsItsPlayback) {
  // Five seconds long: it plays on between the two calls.
  setSource("assets/pub1/49.mp3");
  resume(21);
  resume(22);
  EXPECT_EQ(host.waitForEvents(1), std::vector<std::string>{"completed 22"});
}

TEST_F(WaveOutPlayerTest, StopReleaseAndANewSourceRaiseNoCompletion) {
  // Twenty seconds of the pause clip over and over: whatever the test device's pace, it plays on
  // until it is cut short.
  const Bytes pause = readFile(fs::path(LIRRA_ASSETS_DIR) / "space.mp3");
  Bytes& longClip = host.made["assets/long.mp3"];
  for (int i = 0; i < 20; ++i) longClip.insert(longClip.end(), pause.begin(), pause.end());
  ASSERT_GT(Mp3Decoder().decode(longClip).frames(), 19u * 44100);

  const struct {
    const char* name;
    std::function<void()> cut;
  } cases[] = {
      {"stop", [&] { call("stop"); }},
      {"release", [&] { call("release"); }},
      {"new source", [&] { setSource("assets/split.mp3"); }},
  };
  std::uint64_t play = 30;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setSource("assets/long.mp3");
    resume(++play);
    c.cut();
  }
  // A device that handed back a cut buffer as played would have raised those completions by now,
  // ahead of this clip's.
  setSource("assets/split.mp3");
  resume(40);
  EXPECT_EQ(host.waitForEvents(1), std::vector<std::string>{"completed 40"});
}

// Media Foundation's clip, or a tone the test makes, played at 0.7 through the stretch: what
// reaches the device lasts 1/0.7 as long at the same pitch. A clip at 1 after them plays as it was.
TEST_F(WaveOutPlayerTest, AClipAtAnotherSpeedLastsAsLongAsItsSpeedSaysAtTheSamePitch) {
  host.made["assets/tone.wav"] = lirra::testing::toneWav(440, 2, 0.1, 44100);
  for (const auto& c : testing::kSpeedCases) {
    SCOPED_TRACE(c.path);
    const Pcm clip = Mp3Decoder().decode(host.readAsset(c.path));
    ASSERT_EQ(clip.channels, 1u);
    const std::vector<std::int16_t> played =
        testing::playCaptured(channel, host, c.path, c.speed, c.play, AUDIO_PLAYER_CAPTURE_FILE, 1);
    ASSERT_FALSE(played.empty()) << "no completion";
    lirra::testing::expectPlayedAtSpeed(played, 1, clip.samples, 1, c.speed);
  }
}

TEST(NoAudioDeviceTest, SetSourceAndResumeFailWithAMessageAndNothingElseDoes) {
  RecordingHost host;
  PlayerChannel channel(host, &makePlatformPlayer);
  // The message the channel answers with, which carries the kind of failure.
  const auto failure = [&](std::string_view method, const Bytes& args) -> std::string {
    try {
      channel.call(method, args);
    } catch (const std::runtime_error& error) {
      return protocol::failureMessage(error);
    }
    return "none";
  };
  EXPECT_EQ(failure("setSourceAsset", bytesOf("assets/split.mp3")),
            "sound-unavailable:cannot open the audio device: there is none");
  EXPECT_EQ(failure("resume", protocol::encodePlayNumber(1)), "no source is set");
  EXPECT_EQ(failure("stop", {}), "none");
  EXPECT_EQ(failure("release", {}), "none");
  EXPECT_EQ(failure("clearCache", {}), "none");
}

// Run with Media Foundation hidden from the process (CMakeLists.txt), as on Windows N without
// the Media Feature Pack: the player is made (the plug-in registers), every clip fails as sound
// that cannot be had, with the reason for the learner, and standard error hears why once.
TEST(NoMediaFoundationTest, EveryClipFailsAsSoundUnavailableAndTheCauseIsToldOnce) {
  RecordingHost host;
  PlayerChannel channel(host, &makePlatformPlayer);
  ::testing::internal::CaptureStderr();
  for (int play = 1; play <= 2; ++play) {
    SCOPED_TRACE(play);
    try {
      channel.call("setSourceAsset", bytesOf("assets/split.mp3"));
      ADD_FAILURE() << "the clip was set";
    } catch (const SoundUnavailable& error) {
      EXPECT_STREQ(error.what(), "Sound needs the Media Feature Pack");
    }
  }
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
  EXPECT_EQ(told.rfind("Sound needs the Media Feature Pack: mfplat.dll cannot be loaded", 0), 0u) << told;
  for (const char* method : {"stop", "release", "clearCache"}) EXPECT_NO_THROW(channel.call(method, {})) << method;
}

}  // namespace
}  // namespace audio_player

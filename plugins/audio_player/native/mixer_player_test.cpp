// The Linux player through the channel. Its audio device: missing at first, there, gone in the
// middle, there again. SDL reads its driver from the environment each time the device is opened,
// so the test takes it away (a driver that does not exist) and gives it back (the dummy driver,
// which plays at the real pace); a device that goes away is the event SDL raises then. And clips
// at another speed: SDL_mixer decodes, the stretch runs in the mixer's music hook, and SDL's disk
// audio driver writes what reaches the device to a file.

#include "mixer_player.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "audio_player/protocol.h"
#include "player_channel.h"
#include "player_test_support.h"

namespace audio_player {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::bytesOf;

TEST(MixerPlayerDeviceTest, AMissingOrLostDeviceFailsItsCallAndTheNextCallTriesAgain) {
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
  testing::RecordingHost host;
  PlayerChannel channel(host, &makePlatformPlayer);
  std::size_t completions = 0;

  // The answer a play gets: the failure message the channel sends back, or "played" once the
  // clip has played to its end.
  const auto play = [&]() -> std::string {
    try {
      channel.call("setSourceAsset", bytesOf("assets/split.mp3"));
      channel.call("resume", protocol::encodePlayNumber(1));
    } catch (const std::exception& error) {
      return protocol::failureMessage(error);
    }
    ++completions;
    return host.waitForEvents(completions).size() == completions ? "played" : "no completion";
  };
  const auto deviceGoes = [] {
    SDL_Event removed{};
    removed.type = SDL_AUDIODEVICEREMOVED;
    removed.adevice.iscapture = 0;
    SDL_PushEvent(&removed);
  };

  const struct {
    const char* driver;
    std::function<void()> before;
    std::string answer;
  } steps[] = {
      {"none such", nullptr, "sound-unavailable:Audio target 'none such' not available"},
      {"dummy", nullptr, "played"},
      {"dummy", deviceGoes, "sound-unavailable:the sound device went away"},
      {"dummy", nullptr, "played"},
      // A microphone that goes is not the player's device.
      {"dummy",
       [] {
         SDL_Event removed{};
         removed.type = SDL_AUDIODEVICEREMOVED;
         removed.adevice.iscapture = 1;
         SDL_PushEvent(&removed);
       },
       "played"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.answer);
    setenv("SDL_AUDIODRIVER", step.driver, 1);
    if (step.before) step.before();
    EXPECT_EQ(play(), step.answer);
  }
}

// The plug-in's device: 44.1 kHz, 16-bit, stereo.
constexpr std::size_t kDeviceChannels = 2;

// The clip's samples as the mixer decodes them for its device (which the player has opened).
std::vector<std::int16_t> decoded(const Bytes& clip) {
  Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(clip.data(), static_cast<int>(clip.size())), 1);
  if (chunk == nullptr) throw std::runtime_error(std::string("cannot decode: ") + Mix_GetError());
  const auto* first = reinterpret_cast<const std::int16_t*>(chunk->abuf);
  std::vector<std::int16_t> samples(first, first + chunk->alen / sizeof(std::int16_t));
  Mix_FreeChunk(chunk);
  return samples;
}

struct MixerPlayerTest : ::testing::Test {
  MixerPlayerTest() {
    // Read when the player opens the device, at its first clip.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    // 10 ms between the mixer's 46 ms buffers: nobody listens, so the device takes the samples
    // at four and a half times the real pace.
    setenv("SDL_DISKAUDIODELAY", "10", 1);
    fs::remove(capture);
  }
  ~MixerPlayerTest() override { fs::remove(capture); }

  const fs::path capture = fs::temp_directory_path() / ("mixer_player_test_" + std::to_string(getpid()) + ".raw");
  testing::RecordingHost host;
  PlayerChannel channel{host, &makePlatformPlayer};
};

// SDL_mixer's clip, or a tone the test makes, played at 0.7 through the stretch: what reaches the
// device lasts 1/0.7 as long at the same pitch. A clip at 1 after them plays as it was.
TEST_F(MixerPlayerTest, AClipAtAnotherSpeedLastsAsLongAsItsSpeedSaysAtTheSamePitch) {
  host.made["assets/tone.wav"] = lirra::testing::toneWav(440, 2, 0.1, 44100);
  for (const auto& c : testing::kSpeedCases) {
    SCOPED_TRACE(c.path);
    const std::vector<std::int16_t> played =
        testing::playCaptured(channel, host, c.path, c.speed, c.play, capture, kDeviceChannels);
    ASSERT_FALSE(played.empty()) << "no completion";
    lirra::testing::expectPlayedAtSpeed(played, kDeviceChannels, decoded(host.readAsset(c.path)), kDeviceChannels, c.speed);
  }
}

// The device goes away while the mixer's music hook feeds it stretched clips: the next clip fails
// as any does, and the one after it, on the device opened again, is stretched as before.
TEST_F(MixerPlayerTest, ClipsAtAnotherSpeedAreStretchedOnADeviceFoundAgain) {
  const std::string clip = "assets/pub/43.mp3";
  ASSERT_FALSE(testing::playCaptured(channel, host, clip, 0.7, 61, capture, kDeviceChannels).empty()) << "no completion";
  SDL_Event removed{};
  removed.type = SDL_AUDIODEVICEREMOVED;
  removed.adevice.iscapture = 0;
  SDL_PushEvent(&removed);
  try {
    channel.call("setSourceAsset", bytesOf(clip));
    ADD_FAILURE() << "a clip loaded for a device that went away";
  } catch (const std::exception& error) {
    EXPECT_EQ(protocol::failureMessage(error), "sound-unavailable:the sound device went away");
  }
  const std::vector<std::int16_t> played = testing::playCaptured(channel, host, clip, 0.7, 62, capture, kDeviceChannels);
  ASSERT_FALSE(played.empty()) << "no completion";
  lirra::testing::expectPlayedAtSpeed(played, kDeviceChannels, decoded(host.readAsset(clip)), kDeviceChannels, 0.7);
}

}  // namespace
}  // namespace audio_player

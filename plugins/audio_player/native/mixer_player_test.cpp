// The Linux player's audio device through the channel: missing at first, there, gone in the
// middle, there again. SDL reads its driver from the environment each time the device is opened,
// so the test takes it away (a driver that does not exist) and gives it back (the dummy driver,
// which plays at the real pace); a device that goes away is the event SDL raises then.

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "audio_player/protocol.h"
#include "player_channel.h"

namespace audio_player {
namespace {

using Bytes = PlayerChannel::Bytes;

// Clips from the source tree; completions counted as they come from the audio thread.
class ClipHost final : public PlayerChannel::Host {
 public:
  Bytes readAsset(const std::string& path) override {
    std::ifstream in(std::filesystem::path(LIRRA_ASSETS_DIR) / std::filesystem::path(path).lexically_relative("assets"),
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void sendEvent(std::span<const std::uint8_t> event) override {
    if (!protocol::completedPlay(event)) return;
    std::lock_guard lock(mutex_);
    ++completions_;
    changed_.notify_all();
  }
  bool waitForCompletions(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return completions_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int completions_ = 0;
};

Bytes bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

TEST(MixerPlayerDeviceTest, AMissingOrLostDeviceFailsItsCallAndTheNextCallTriesAgain) {
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
  ClipHost host;
  PlayerChannel channel(host, &makePlatformPlayer);
  int completions = 0;

  // The answer a play gets: the failure message the channel sends back, or "played" once the
  // clip has played to its end.
  const auto play = [&]() -> std::string {
    try {
      channel.call("setSourceAsset", bytesOf("assets/split.mp3"));
      channel.call("resume", protocol::encodePlayNumber(1));
    } catch (const std::exception& error) {
      return protocol::failureMessage(error);
    }
    return host.waitForCompletions(++completions) ? "played" : "no completion";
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

}  // namespace
}  // namespace audio_player

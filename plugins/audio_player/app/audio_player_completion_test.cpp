// The completion race: a clip ends on the native side just as the application stops it or moves
// on to the next clip, and its completion reaches AudioPlayer only afterwards. AudioPlayer runs
// on a loop, the native channel on a scripted player, and a wire between them holds method
// calls and events until the test delivers them, in the order the test chooses.

#include "audio_player.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "async/event_loop.h"
#include "audio_player/protocol.h"
#include "native/scripted_player.h"

namespace audio_player {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Carries calls to the channel and events back, each when the test says.
class Wire {
 public:
  explicit Wire(testing::ScriptedChannel& native) : native_(native) {}

  class End final : public PluginChannel {
   public:
    explicit End(Wire& wire) : wire_(wire) {}
    async::Future<Bytes> invokeMethod(std::string method, Bytes args) override {
      wire_.calls_.push_back({std::move(method), std::move(args), {}});
      return wire_.calls_.back().reply.future();
    }
    sdk::Subscription listen(sdk::AppServices::EventHandler handler) override {
      const int id = wire_.nextListener_++;
      wire_.listeners_[id] = std::move(handler);
      return sdk::Subscription([&wire = wire_, id] { wire.listeners_.erase(id); });
    }

   private:
    Wire& wire_;
  };

  // The calls made so far reach the native side, and their replies complete.
  void deliverCalls() {
    while (!calls_.empty()) {
      auto call = std::move(calls_.front());
      calls_.pop_front();
      try {
        call.reply.setValue(native_.channel.call(call.method, call.args));
      } catch (const std::runtime_error& error) {
        // As the plug-in's registration answers a failed call.
        call.reply.setError(std::make_exception_ptr(sdk::ServiceError(protocol::failureMessage(error))));
      }
    }
  }

  // The events sent so far reach the listeners.
  void deliverEvents() {
    while (!native_.host.events.empty()) {
      const Bytes event = std::move(native_.host.events.front());
      native_.host.events.pop_front();
      for (auto& [id, listener] : std::map(listeners_)) listener(event);
    }
  }

 private:
  struct Call {
    std::string method;
    Bytes args;
    async::Promise<Bytes> reply;
  };

  testing::ScriptedChannel& native_;
  std::deque<Call> calls_;
  std::map<int, sdk::AppServices::EventHandler> listeners_;
  int nextListener_ = 1;
};

struct AudioPlayerCompletionTest : ::testing::Test {
  AudioPlayerCompletionTest() {
    native.host.assets["assets/a.mp3"] = {1};
    native.host.assets["assets/b.mp3"] = {2};
    player.onPlayerComplete([this] { ++completions; });
  }

  // Calls and replies both ways, then whatever that lets the loop run.
  void deliverCalls() {
    wire.deliverCalls();
    loop.runUntilIdle();
  }
  void deliverEvents() {
    wire.deliverEvents();
    loop.runUntilIdle();
  }
  // Starts a playback of `clip` and lets it reach the native player.
  void play(const std::string& clip) {
    (void)player.setSourceAsset(clip);
    (void)player.resume();
    deliverCalls();
    ASSERT_TRUE(native.player->playing.has_value());
  }

  async::EventLoop loop;
  testing::ScriptedChannel native;
  Wire wire{native};
  AudioPlayer player{std::make_unique<Wire::End>(wire)};
  int completions = 0;
};

TEST_F(AudioPlayerCompletionTest, AClipThatPlaysToItsEndRunsTheHandlerOnce) {
  play("a.mp3");
  native.player->finish();
  const Bytes completed = native.host.events.at(0);
  deliverEvents();
  EXPECT_EQ(completions, 1);
  // A playback completes once, whatever reaches the player twice.
  native.host.events.push_back(completed);
  deliverEvents();
  EXPECT_EQ(completions, 1);
  // Played again from its start, it completes again.
  (void)player.resume();
  deliverCalls();
  native.player->finish();
  deliverEvents();
  EXPECT_EQ(completions, 2);
}

// What the application does between the moment the native clip ends and the moment that clip's
// completion reaches it.
struct Meanwhile {
  const char* name;
  std::function<void(AudioPlayer&)> calls;
  bool resumes;  // whether those calls start the next playback themselves
};

TEST_F(AudioPlayerCompletionTest, ACompletionThatArrivesAfterTheClipWasStoppedOrReplacedIsDropped) {
  const Meanwhile cases[] = {
      {"stop", [](AudioPlayer& p) { (void)p.stop(); }, false},
      {"release", [](AudioPlayer& p) { (void)p.release(); }, false},
      {"new source", [](AudioPlayer& p) { (void)p.setSourceAsset("b.mp3"); }, false},
      {"the drill's next step",
       [](AudioPlayer& p) {
         (void)p.stop();
         (void)p.release();
         (void)p.clearAssetCache();
         (void)p.setSourceAsset("b.mp3");
         (void)p.resume();
       },
       true},
      {"resume", [](AudioPlayer& p) { (void)p.resume(); }, true},
  };
  for (const auto& meanwhile : cases) {
    // The stale completion may overtake the calls on their way to the native side, or follow
    // their replies.
    for (const bool eventFirst : {true, false}) {
      SCOPED_TRACE(std::string(meanwhile.name) + (eventFirst ? ", event first" : ", calls first"));
      completions = 0;
      play("a.mp3");
      native.player->finish();
      meanwhile.calls(player);
      if (eventFirst) {
        deliverEvents();
        deliverCalls();
      } else {
        deliverCalls();
        deliverEvents();
      }
      EXPECT_EQ(completions, 0);

      if (!meanwhile.resumes) play("b.mp3");
      ASSERT_TRUE(native.player->playing.has_value());
      native.player->finish();
      deliverEvents();
      EXPECT_EQ(completions, 1);
    }
  }
}

TEST_F(AudioPlayerCompletionTest, NoSoundAndAMissingAssetFailWithTheirOwnKindsAndOtherFailuresAsBefore) {
  // The failure each call's future holds: its kind and message.
  const auto failure = [&](async::Future<void> call) -> std::string {
    deliverCalls();
    try {
      call.get();
    } catch (const SoundUnavailable& error) {
      return std::string("no sound: ") + error.what();
    } catch (const AssetMissing& error) {
      return std::string("missing: ") + error.what();
    } catch (const sdk::ServiceError& error) {
      return std::string("service: ") + error.what();
    }
    return "none";
  };
  native.player->noSound = "the sound device went away";
  EXPECT_EQ(failure(player.setSourceAsset("a.mp3")), "no sound: the sound device went away");
  EXPECT_EQ(failure(player.resume()), "no sound: the sound device went away");
  native.player->noSound.reset();
  EXPECT_EQ(failure(player.setSourceAsset("missing.mp3")), "missing: asset \"assets/missing.mp3\" not found in the bundle");
  EXPECT_EQ(failure(player.resume()), "service: no source is set");
  EXPECT_EQ(failure(player.setSourceAsset("a.mp3")), "none");
}

TEST_F(AudioPlayerCompletionTest, EachPlayerHearsOnlyItsOwnPlaybacks) {
  AudioPlayer other{std::make_unique<Wire::End>(wire)};
  int otherCompletions = 0;
  other.onPlayerComplete([&] { ++otherCompletions; });
  play("a.mp3");
  // The other player takes over the one native player and plays its own clip to the end; the
  // first player's playback was cut short by it and never completes.
  (void)other.setSourceAsset("b.mp3");
  (void)other.resume();
  deliverCalls();
  native.player->finish();
  deliverEvents();
  EXPECT_EQ(otherCompletions, 1);
  EXPECT_EQ(completions, 0);
}

}  // namespace
}  // namespace audio_player

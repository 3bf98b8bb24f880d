// The platform thread's turn timer on a clock of the test's, with the system's side recorded:
// while frames come the tick is fine and deadlines are asked for to the millisecond; once they
// stop, one last turn gives the tick back; an idle view asks for no timer and no fine tick.

#include "plume/windows/turn_timer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plume::windows {
namespace {

using namespace std::chrono_literals;
using Calls = std::vector<std::string>;

class RecordingSystem final : public TurnTimer::System {
 public:
  TurnTimer::Clock::time_point now() override { return clock; }
  void setTimer(std::chrono::milliseconds wait) override { calls.push_back("timer " + std::to_string(wait.count())); }
  void killTimer() override { calls.push_back("kill"); }
  void wakeNow() override { calls.push_back("wake"); }
  void fineTick(bool fine) override { calls.push_back(fine ? "fine" : "coarse"); }

  // What the timer asked for since the last look.
  Calls take() { return std::exchange(calls, {}); }

  TurnTimer::Clock::time_point clock{1000s};
  Calls calls;
};

constexpr auto kNone = TurnTimer::Clock::time_point::max();
// A display's refresh interval, as the toolkit paces an animation.
constexpr auto kInterval = std::chrono::microseconds(16667);

TEST(TurnTimerTest, AnIdleViewAsksForNoTimerAndNoFineTick) {
  RecordingSystem system;
  {
    TurnTimer timer(system);
    for (int turn = 0; turn < 3; ++turn) {
      timer.schedule(kNone);
      system.clock += 1s;
    }
    EXPECT_FALSE(timer.fine());
  }
  EXPECT_EQ(system.take(), Calls{});
}

TEST(TurnTimerTest, WhileFramesComeTheTickIsFineAndDeadlinesAreKeptToTheMillisecond) {
  RecordingSystem system;
  TurnTimer timer(system);

  // The first frame of an animation: the tick is made fine before the UI thread waits for the
  // second, and the platform thread is woken to time the release.
  timer.framePresented(4ms);
  EXPECT_TRUE(timer.fine());
  EXPECT_EQ(system.take(), (Calls{"fine", "wake"}));
  // That turn: the loop has no deadline of its own, so the only turn asked for is the release's.
  timer.schedule(kNone);
  EXPECT_EQ(system.take(), (Calls{"timer 100"}));

  // Frames at the display's pace hold the fine tick; a deadline of the loop's is asked for to the
  // millisecond, 16.667 ms as 17.
  for (int frame = 0; frame < 5; ++frame) {
    system.clock += kInterval;
    timer.framePresented(4ms);
    timer.schedule(system.clock + kInterval);
    EXPECT_EQ(system.take(), (Calls{"timer 17"}));
  }

  // A slow frame holds the tick for four times its cost: its successor comes twice its cost later.
  system.clock += kInterval;
  timer.framePresented(60ms);
  timer.schedule(kNone);
  EXPECT_EQ(system.take(), (Calls{"timer 240"}));
  system.clock += 200ms;
  timer.schedule(kNone);
  EXPECT_EQ(system.take(), (Calls{"timer 40"}));
  EXPECT_TRUE(timer.fine());

  // No frame came: the release's turn gives the tick back and asks for nothing more.
  system.clock += 40ms;
  timer.timerFired();
  timer.schedule(kNone);
  EXPECT_FALSE(timer.fine());
  EXPECT_EQ(system.take(), (Calls{"coarse"}));
  system.clock += 10s;
  timer.schedule(kNone);
  EXPECT_EQ(system.take(), Calls{});

  // The next animation makes it fine again.
  timer.framePresented(4ms);
  EXPECT_EQ(system.take(), (Calls{"fine", "wake"}));
}

TEST(TurnTimerTest, TheLoopsOwnDeadlinesWithoutFrames) {
  RecordingSystem system;
  {
    TurnTimer timer(system);
    // A plug-in's timer: asked for as it is, on the system's own tick.
    timer.schedule(system.clock + 250ms);
    EXPECT_EQ(system.take(), (Calls{"timer 250"}));
    // A sooner one replaces it; none any more stops it.
    timer.schedule(system.clock + 30ms);
    timer.schedule(kNone);
    EXPECT_EQ(system.take(), (Calls{"timer 30", "kill"}));
    // A deadline already past is a turn at once.
    timer.schedule(system.clock - 1ms);
    EXPECT_EQ(system.take(), (Calls{"wake"}));
    EXPECT_FALSE(timer.fine());

    // A view that closes while frames come gives the tick back.
    timer.framePresented(4ms);
    EXPECT_EQ(system.take(), (Calls{"fine", "wake"}));
  }
  EXPECT_EQ(system.take(), (Calls{"coarse"}));
}

}  // namespace
}  // namespace plume::windows

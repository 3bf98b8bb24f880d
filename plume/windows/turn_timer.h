#pragma once
// The platform thread's timer for its loop's next deadline, and how finely Windows keeps time
// while frames are due.
//
// Windows wakes every wait of the process (a window timer, a condition variable's timed wait,
// a sleep) on its system tick, 15.6 ms unless a process asks for a finer one. The toolkit paces
// an animation's frames on the UI thread's loop, whose timed wait lives in the application
// library and knows no platform: on the coarse tick a 16.7 ms deadline is met at about 31 ms and
// an animation runs at half the display's pace. So while frames are due the process asks for a
// 1 ms tick (timeBeginPeriod(1)), which makes both the UI thread's wait and this timer land
// within a millisecond of their deadlines, and it gives the tick back once frames stop. A
// high-resolution waitable timer would serve only a thread that waits on it, which the UI thread
// cannot without the platform in its loop; the display's vertical blank would need a thread of
// its own waking 60 times a second, and would still leave the UI thread's wait coarse.
//
// "Frames are due" is what the engine sees: each presented frame means that a paced one may
// follow, no later than the pacing allows (the display's interval, or twice a slow frame's
// cost), so the fine tick is held for a while after each frame and released by a turn at the
// end of that while. An idle view asks for neither: no timer without a deadline, no fine tick
// without frames.
//
// framePresented() may be called from any thread (the UI thread presents); the rest runs on the
// platform thread.

#include <chrono>
#include <mutex>

namespace plume::windows {

class TurnTimer {
 public:
  using Clock = std::chrono::steady_clock;

  // What the timer needs of the system: Win32 for the view window, a record for tests.
  class System {
   public:
    virtual ~System() = default;
    virtual Clock::time_point now() = 0;
    // One turn after `wait` (at least a millisecond), replacing a timer set before.
    virtual void setTimer(std::chrono::milliseconds wait) = 0;
    virtual void killTimer() = 0;
    // A turn as soon as the thread is free.
    virtual void wakeNow() = 0;
    // The process's tick at 1 ms (true) or back at the system's own (false); calls alternate,
    // starting with true.
    virtual void fineTick(bool fine) = 0;
  };

  // How long the fine tick is held after a frame: several display intervals, and at least four
  // times the frame's cost, which covers a slow frame's pacing (the next one twice its cost
  // after it) with room for the part of the cost the engine does not see (the build).
  static constexpr Clock::duration kFramesDueAfter = std::chrono::milliseconds(100);
  static constexpr int kCostFactor = 4;

  explicit TurnTimer(System& system) : system_(system) {}
  // Gives the fine tick back.
  ~TurnTimer();
  TurnTimer(const TurnTimer&) = delete;
  TurnTimer& operator=(const TurnTimer&) = delete;

  // Any thread: a frame was presented now, `cost` after its drawing began.
  void framePresented(Clock::duration cost);

  // After each turn: the next turn at `deadline` (none for time_point::max()). A turn also comes
  // when the frames stop being due, to give the fine tick back.
  void schedule(Clock::time_point deadline);
  // The timer set last has brought its turn (window timers repeat; the window stops it).
  void timerFired();

  // Whether the fine tick is held (for tests and figures).
  bool fine() const;

 private:
  System& system_;
  mutable std::mutex mutex_;
  bool fine_ = false;
  Clock::time_point framesDueUntil_{};
  bool timerSet_ = false;
};

}  // namespace plume::windows

#include "plume/windows/turn_timer.h"

#include <algorithm>
#include <utility>

namespace plume::windows {

TurnTimer::~TurnTimer() {
  std::lock_guard lock(mutex_);
  if (fine_) system_.fineTick(false);
}

void TurnTimer::framePresented(Clock::duration cost) {
  std::lock_guard lock(mutex_);
  framesDueUntil_ = std::max(framesDueUntil_, system_.now() + std::max(kFramesDueAfter, kCostFactor * cost));
  if (fine_) return;
  // Before the UI thread starts waiting for the next frame's deadline.
  system_.fineTick(true);
  fine_ = true;
  // A turn to time the release; the frame's own wake usually brings it, a dropped frame does not.
  system_.wakeNow();
}

void TurnTimer::schedule(Clock::time_point deadline) {
  std::lock_guard lock(mutex_);
  const Clock::time_point now = system_.now();
  if (fine_ && now >= framesDueUntil_) {
    system_.fineTick(false);
    fine_ = false;
  }
  const Clock::time_point next = fine_ ? std::min(deadline, framesDueUntil_) : deadline;
  if (next == Clock::time_point::max()) {
    if (std::exchange(timerSet_, false)) system_.killTimer();
    return;
  }
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now);
  if (wait.count() <= 0) {
    if (std::exchange(timerSet_, false)) system_.killTimer();
    system_.wakeNow();
    return;
  }
  system_.setTimer(wait);
  timerSet_ = true;
}

void TurnTimer::timerFired() {
  std::lock_guard lock(mutex_);
  timerSet_ = false;
}

bool TurnTimer::fine() const {
  std::lock_guard lock(mutex_);
  return fine_;
}

}  // namespace plume::windows

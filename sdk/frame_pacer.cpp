/*
 * Spaces out presents by the time since the last one: submit either presents at once or parks the
 * frame for a one-shot timer. A nonzero timer_ means that a present is already scheduled.
 */
#include "sdk/frame_pacer.h"

#include <utility>

namespace sdk {

FramePacer::FramePacer(async::EventLoop& loop, async::EventLoop::Duration interval, Present present)
    : loop_(loop), interval_(interval), present_(std::move(present)) {}

FramePacer::~FramePacer() {
  if (timer_ != 0) loop_.cancelTimer(timer_);
}

void FramePacer::submit(ui::DisplayList frame) {
  if (timer_ != 0) {
    waiting_ = std::move(frame);
    return;
  }
  const auto now = loop_.now();
  if (!lastPresent_ || now - *lastPresent_ >= interval_) {
    presentNow(std::move(frame));
    return;
  }
  waiting_ = std::move(frame);
  // With a 16 ms interval and a present at 0, a frame at 5 arms the timer for 16, and one at 9
  // only replaces the parked frame.
  timer_ = loop_.postAt(*lastPresent_ + interval_, [this] {
    timer_ = 0;
    if (!waiting_) return;
    ui::DisplayList next = std::move(*waiting_);
    waiting_.reset();
    presentNow(std::move(next));
  });
}

void FramePacer::presentNow(ui::DisplayList frame) {
  lastPresent_ = loop_.now();
  ++presented_;
  present_(frame);
}

}  // namespace sdk

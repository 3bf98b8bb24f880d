#pragma once
// ReadWriteSync: the ordering of one backend's file tasks.
//
// A queue of steps that run one at a time, in the order they were queued: every write, the
// compaction, the close. A step is started on the loop and may end later (when its file work
// comes back); it says so by calling `next`, which starts the step behind it. Nothing here posts
// to the loop or keeps its owner alive: the owner starts an idle queue from a task of its own
// that holds it, so that a step never starts inside the call that queues it, and a step holds
// its owner for as long as it runs. Use on one loop only.

#include <cstddef>
#include <deque>

#include "async/task.h"

namespace tessel {

class ReadWriteSync {
 public:
  // Runs on the loop and must not throw; it (or whatever it leaves running) calls `next` exactly
  // once when it has ended.
  using Step = async::Task;

  // Queues `step` behind every step queued before it. Answers true when the queue was idle
  // (nothing queued, nothing running): the caller then starts it with `next`, later on the loop.
  [[nodiscard]] bool queue(Step step) {
    steps_.push_back(std::move(step));
    if (busy_) return false;
    busy_ = true;
    return true;
  }

  // Starts the next queued step, or leaves the queue idle when none is left.
  void next() {
    if (steps_.empty()) {
      busy_ = false;
      return;
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step();
  }

  // Whether a step runs or is about to start.
  bool busy() const noexcept { return busy_; }
  std::size_t queued() const noexcept { return steps_.size(); }

 private:
  std::deque<Step> steps_;
  bool busy_ = false;
};

}  // namespace tessel

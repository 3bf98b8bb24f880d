#pragma once
// Work for the platform thread (the host's main thread): plug-in method calls, services that the
// windowing system only allows there (clipboard, screensaver), frames to show. Any thread posts;
// the platform thread runs the tasks, either from its window loop (woken through `setWake`) or
// while it waits for something during shutdown (`runUntil`).

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "async/task.h"

namespace plume {

class PlatformQueue {
 public:
  using Clock = std::chrono::steady_clock;

  // Called after every post, on the posting thread, so that a sleeping window loop wakes up. Set
  // before any post.
  void setWake(std::function<void()> wake);

  void post(async::Task task);

  // Runs the tasks queued now (and none posted meanwhile). Platform thread. Returns how many ran.
  std::size_t runPending();

  // Runs tasks as they arrive until `done()` holds or `deadline` passes, sleeping between them.
  // Call `notify` when what `done` reads changes. Returns whether `done()` held. Platform thread.
  bool runUntil(const std::function<bool()>& done, Clock::time_point deadline);
  void notify();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<async::Task> tasks_;
  std::function<void()> wake_;
  std::uint64_t notifications_ = 0;
};

}  // namespace plume

/*
 * Queues tasks from any thread and runs them in batches on the thread that calls `runPending` or
 * `runUntil`. One mutex guards the tasks, the wake function and the notification count, and is
 * released before a task, `done` or the wake function is called, so these may post again.
 */
#include "plume/core/platform_queue.h"

#include <utility>

namespace plume {

void PlatformQueue::setWake(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

void PlatformQueue::post(async::Task task) {
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    wake = wake_;
  }
  changed_.notify_all();
  if (wake) wake();
}

std::size_t PlatformQueue::runPending() {
  std::deque<async::Task> batch;
  {
    std::lock_guard lock(mutex_);
    // Taking the whole queue leaves tasks posted meanwhile for the next call, so a task that
    // reposts itself cannot keep this one going forever.
    batch.swap(tasks_);
  }
  std::size_t ran = 0;
  for (auto& task : batch) {
    task();
    ++ran;
  }
  return ran;
}

void PlatformQueue::notify() {
  {
    std::lock_guard lock(mutex_);
    ++notifications_;
  }
  changed_.notify_all();
}

bool PlatformQueue::runUntil(const std::function<bool()>& done, Clock::time_point deadline) {
  for (;;) {
    runPending();
    if (done()) return true;
    std::unique_lock lock(mutex_);
    // Read before the second `done()`: a notify after this point changes the count and ends the
    // wait, and a change before it is seen by that check.
    const std::uint64_t seen = notifications_;
    // Re-check under the lock: a notify between done() and here must not be slept through.
    lock.unlock();
    if (done()) return true;
    lock.lock();
    const bool woke = changed_.wait_until(lock, deadline, [&] { return !tasks_.empty() || notifications_ != seen; });
    if (!woke) {
      lock.unlock();
      // The deadline passed; one last batch may still make `done` true.
      runPending();
      return done();
    }
  }
}

}  // namespace plume

#include "async/event_loop.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "async/spin_wait.h"

namespace async {

namespace {
thread_local EventLoop* tCurrent = nullptr;

// Makes a loop current for the duration of a run and restores what was current before.
class CurrentScope {
 public:
  explicit CurrentScope(EventLoop* loop) : previous_(tCurrent) { tCurrent = loop; }
  ~CurrentScope() { tCurrent = previous_; }
  CurrentScope(const CurrentScope&) = delete;
  CurrentScope& operator=(const CurrentScope&) = delete;

 private:
  EventLoop* previous_;
};
}  // namespace

struct EventLoop::Core {
  explicit Core(TimeSource source) : now(std::move(source)) {}

  TimeSource now;
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::deque<Task> tasks;
  // Ordered by deadline, then by posting order (the id grows with every timer).
  std::map<std::pair<TimePoint, TimerId>, Task> timers;
  std::unordered_map<TimerId, TimePoint> timerDeadlines;
  TimerId nextTimerId = 1;
  // PendingWork marks alive.
  std::atomic<std::size_t> outstanding{0};
  // Read after every task without taking the lock; written under it.
  std::atomic<bool> stopRequested{false};
  // Whether `tasks` holds anything, for a loop that spins while work it expects is in flight.
  // Written under the lock.
  std::atomic<bool> hasTasks{false};
  // Set while runUntilSettled sleeps: the release of the last PendingWork mark must wake it.
  std::atomic<bool> settling{false};
  // Whether `run` drives the loop (then the condition variable wakes it, not the hook).
  bool running = false;
  std::shared_ptr<const std::function<void()>> wakeHook;
  bool closed = false;
  // Read and written on the loop's thread only.
  FailureHandler failureHandler;

  // Runs a task, which destroys it. An exception that escapes goes to the failure handler when
  // there is one, else it is handed back for the caller to raise once the queues are in order.
  std::exception_ptr runTask(Task& task) {
    try {
      task();
      return nullptr;
    } catch (...) {
      if (!failureHandler) return std::current_exception();
      failureHandler(std::current_exception());
      return nullptr;
    }
  }

  // The hook to call after a change, if the loop is driven from outside. Under the lock.
  std::shared_ptr<const std::function<void()>> hookToCall() const { return running ? nullptr : wakeHook; }

  // Queues a task; when the loop is gone the task is handed back so that the caller destroys it
  // outside the lock (destroying it may post again).
  Task enqueue(Task task) {
    std::shared_ptr<const std::function<void()>> hook;
    {
      std::lock_guard lock(mutex);
      if (closed) return task;
      tasks.push_back(std::move(task));
      hasTasks.store(true, std::memory_order_release);
      hook = hookToCall();
    }
    wake.notify_one();
    if (hook) (*hook)();
    return {};
  }

  TimerId enqueueTimer(TimePoint deadline, Task task, Task& rejected) {
    TimerId id;
    std::shared_ptr<const std::function<void()>> hook;
    {
      std::lock_guard lock(mutex);
      id = nextTimerId++;
      if (closed) {
        rejected = std::move(task);
        return id;
      }
      timers.emplace(std::make_pair(deadline, id), std::move(task));
      timerDeadlines.emplace(id, deadline);
      hook = hookToCall();
    }
    wake.notify_one();
    if (hook) (*hook)();
    return id;
  }
};

EventLoop::EventLoop() : EventLoop(TimeSource([] { return Clock::now(); })) {}

EventLoop::EventLoop(TimeSource now) : core_(std::make_shared<Core>(std::move(now))) {
  makeCurrent();
}

EventLoop::~EventLoop() {
  if (tCurrent == this) tCurrent = nullptr;
  // Close first, so that whatever the dropped tasks post while they are destroyed is dropped
  // too; then destroy outside the lock, repeatedly, until nothing is left.
  for (;;) {
    std::deque<Task> tasks;
    std::map<std::pair<TimePoint, TimerId>, Task> timers;
    {
      std::lock_guard lock(core_->mutex);
      core_->closed = true;
      tasks.swap(core_->tasks);
      timers.swap(core_->timers);
      core_->timerDeadlines.clear();
    }
    if (tasks.empty() && timers.empty()) break;
  }
}

void EventLoop::makeCurrent() {
  if (tCurrent == nullptr) tCurrent = this;
}

void EventLoop::post(Task task) { Task rejected = core_->enqueue(std::move(task)); }

EventLoop::TimerId EventLoop::postAt(TimePoint deadline, Task task) {
  Task rejected;
  return core_->enqueueTimer(deadline, std::move(task), rejected);
}

EventLoop::TimerId EventLoop::postAfter(Duration delay, Task task) {
  return postAt(now() + delay, std::move(task));
}

bool EventLoop::cancelTimer(TimerId id) {
  Task cancelled;
  {
    std::lock_guard lock(core_->mutex);
    auto it = core_->timerDeadlines.find(id);
    if (it == core_->timerDeadlines.end()) return false;
    auto timer = core_->timers.find(std::make_pair(it->second, id));
    cancelled = std::move(timer->second);
    core_->timers.erase(timer);
    core_->timerDeadlines.erase(it);
  }
  return true;
}

EventLoop::TimePoint EventLoop::now() const { return core_->now(); }

bool EventLoop::hasPendingWork() const {
  std::lock_guard lock(core_->mutex);
  return !core_->tasks.empty() || !core_->timers.empty();
}

std::size_t EventLoop::outstandingWork() const { return core_->outstanding.load(std::memory_order_acquire); }

EventLoop::TimePoint EventLoop::nextDeadline() const {
  std::lock_guard lock(core_->mutex);
  return core_->timers.empty() ? TimePoint::max() : core_->timers.begin()->first.first;
}

LoopRef EventLoop::ref() const { return LoopRef(core_); }

EventLoop* EventLoop::current() { return tCurrent; }

// One pass: the timers that are due now (those posted before the pass began, so that a timer
// re-arming itself for "now" cannot starve the loop), then the tasks queued when the timers are
// done.
// Tasks posted during the pass run in the next pass, after those already queued. Returns how many
// ran; stops early (re-queueing what is left, in order) when stop is requested.
std::size_t EventLoop::runOnePass() {
  Core& core = *core_;
  std::size_t ran = 0;
  const TimePoint passNow = now();
  std::deque<Task> batch;
  {
    std::lock_guard lock(core.mutex);
    if (core.stopRequested) return 0;
    const TimerId lastTimerOfPass = core.nextTimerId - 1;
    while (!core.timers.empty()) {
      // The map is in deadline order, so the first eligible timer is the next to run. One
      // posted during this pass may stand before it; such timers wait for the next pass.
      auto it = std::find_if(core.timers.begin(), core.timers.end(), [&](const auto& entry) {
        return entry.first.first > passNow || entry.first.second <= lastTimerOfPass;
      });
      if (it == core.timers.end() || it->first.first > passNow) break;
      Task timer = std::move(it->second);
      core.timerDeadlines.erase(it->first.second);
      core.timers.erase(it);
      core.mutex.unlock();
      ++ran;
      const std::exception_ptr escaped = core.runTask(timer);
      core.mutex.lock();
      // The lock guard lets go of the mutex on the way out; the other timers stay queued.
      if (escaped) std::rethrow_exception(escaped);
    }
    if (core.stopRequested) return ran;
    batch.swap(core.tasks);
    core.hasTasks.store(false, std::memory_order_relaxed);
  }
  while (!batch.empty()) {
    Task task = std::move(batch.front());
    batch.pop_front();
    ++ran;
    const std::exception_ptr escaped = core.runTask(task);
    if ((escaped || core.stopRequested.load(std::memory_order_relaxed)) && !batch.empty()) {
      // Put back what this pass did not get to, ahead of anything posted meanwhile.
      std::lock_guard lock(core.mutex);
      while (!batch.empty()) {
        core.tasks.push_front(std::move(batch.back()));
        batch.pop_back();
      }
      core.hasTasks.store(true, std::memory_order_relaxed);
    }
    if (escaped) std::rethrow_exception(escaped);
  }
  return ran;
}

void EventLoop::run() {
  CurrentScope scope(this);
  Core& core = *core_;
  {
    std::lock_guard lock(core.mutex);
    core.running = true;
  }
  struct NotRunning {
    Core& core;
    ~NotRunning() {
      std::lock_guard lock(core.mutex);
      core.running = false;
    }
  } notRunning{core};
  bool spun = false;
  for (;;) {
    if (runOnePass() != 0) spun = false;
    std::unique_lock lock(core.mutex);
    if (core.stopRequested) {
      core.stopRequested = false;
      return;
    }
    if (!core.tasks.empty()) continue;
    // Work in flight elsewhere (a file write, a platform call) usually answers within
    // microseconds; waiting for it awake saves the wake-up. Once per idle spell, so a long job
    // costs one short spin and then a sleep.
    if (!spun && core.outstanding.load(std::memory_order_acquire) != 0) {
      spun = true;
      lock.unlock();
      spinUntil([&core] {
        return core.hasTasks.load(std::memory_order_acquire) || core.stopRequested.load(std::memory_order_relaxed) ||
               core.outstanding.load(std::memory_order_acquire) == 0;
      });
      continue;
    }
    if (core.timers.empty()) {
      core.wake.wait(lock, [&] { return core.stopRequested || !core.tasks.empty() || !core.timers.empty(); });
      continue;
    }
    const TimePoint deadline = core.timers.begin()->first.first;
    const TimePoint current = core.now();
    if (deadline <= current) continue;
    core.wake.wait_for(lock, deadline - current);
  }
}

std::size_t EventLoop::runUntilIdle() {
  CurrentScope scope(this);
  std::size_t count = 0;
  for (;;) {
    count += runOnePass();
    std::lock_guard lock(core_->mutex);
    if (core_->stopRequested) {
      core_->stopRequested = false;
      return count;
    }
    if (!core_->tasks.empty()) continue;
    if (core_->timers.empty() || core_->timers.begin()->first.first > now()) return count;
  }
}

std::size_t EventLoop::runReady() {
  CurrentScope scope(this);
  {
    // A stop asked of a driven loop ends the turn it interrupts (the hook then wakes the driver
    // again), not the next one.
    std::lock_guard lock(core_->mutex);
    core_->stopRequested = false;
  }
  return runOnePass();
}

void EventLoop::setWakeHook(std::function<void()> wake) {
  auto hook = wake ? std::make_shared<const std::function<void()>>(std::move(wake)) : nullptr;
  std::lock_guard lock(core_->mutex);
  core_->wakeHook = std::move(hook);
}

bool EventLoop::runUntilSettled(TimePoint deadline) {
  CurrentScope scope(this);
  Core& core = *core_;
  for (;;) {
    runOnePass();
    std::unique_lock lock(core.mutex);
    core.stopRequested = false;
    if (!core.tasks.empty()) continue;
    const TimePoint current = core.now();
    const bool timerDue = !core.timers.empty() && core.timers.begin()->first.first <= current;
    if (timerDue) continue;
    if (core.outstanding.load() == 0) return true;
    if (current >= deadline) return false;
    // Sleep until work is posted, the last mark goes, a timer falls due or the deadline passes.
    // The flag is raised before the mark count is read again under the lock, so a release in
    // between sees it and takes the lock to notify.
    core.settling.store(true);
    const TimePoint wakeAt = core.timers.empty() ? deadline : std::min(deadline, core.timers.begin()->first.first);
    core.wake.wait_for(lock, wakeAt - current, [&] {
      return !core.tasks.empty() || core.outstanding.load() == 0 || core.now() >= wakeAt;
    });
    core.settling.store(false);
  }
}

void EventLoop::setFailureHandler(FailureHandler handler) { core_->failureHandler = std::move(handler); }

void EventLoop::stop() {
  std::shared_ptr<const std::function<void()>> hook;
  {
    std::lock_guard lock(core_->mutex);
    core_->stopRequested = true;
    hook = core_->hookToCall();
  }
  core_->wake.notify_all();
  if (hook) (*hook)();
}

void LoopRef::post(Task task) const {
  if (!core_) return;
  Task rejected = core_->enqueue(std::move(task));
}

EventLoop::TimerId LoopRef::postAfter(EventLoop::Duration delay, Task task) const {
  if (!core_) return 0;
  Task rejected;
  return core_->enqueueTimer(core_->now() + delay, std::move(task), rejected);
}

PendingWork LoopRef::expectWork() const { return core_ ? PendingWork(core_) : PendingWork(); }

PendingWork::PendingWork(std::shared_ptr<EventLoop::Core> core) : core_(std::move(core)) {
  core_->outstanding.fetch_add(1, std::memory_order_acq_rel);
}

PendingWork& PendingWork::operator=(PendingWork&& other) noexcept {
  if (this != &other) {
    release();
    core_ = std::move(other.core_);
  }
  return *this;
}

void PendingWork::release() noexcept {
  if (core_) {
    if (core_->outstanding.fetch_sub(1) == 1 && core_->settling.load()) {
      // A loop settling before shutdown sleeps until this moment; the lock orders the notify
      // after its check of the count.
      { std::lock_guard lock(core_->mutex); }
      core_->wake.notify_all();
    }
    core_.reset();
  }
}

}  // namespace async

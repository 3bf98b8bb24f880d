#pragma once
// EventLoop: a single-threaded run loop of tasks and timers.
//
// Guarantees the rest of the system builds on:
//  - A posted task never runs inside the call that posts it, even on an idle loop; it runs later,
//    on the thread that runs the loop.
//  - Tasks run in the order they were posted. Timers run in deadline order; timers with the same
//    deadline run in the order they were posted.
//  - `post` and the timer calls may be made from any thread.
//
// The loop that is "current" on a thread is the one awaiting coroutines and new offloads bind
// to. A loop becomes current on the thread that constructs it (when none is current there yet)
// and while it runs.
//
// Driven from outside: a thread whose sleep belongs to another event system (the platform
// thread sleeps in the window system's wait) drives its loop with `runReady` instead of `run`.
// The loop wakes that sleep through the wake hook, which it calls on the posting thread whenever
// a task is posted, a timer is added or a stop is requested, except while `run` drives it (run
// wakes itself). The driver bounds its sleep by `nextDeadline()`.
//
// Failures: an exception that escapes a task or a timer leaves the call that runs the loop (run,
// runUntilIdle, runReady or runUntilSettled); the tasks of that pass that did not run yet stay
// queued, in order, for the next call. A loop given a failure handler instead hands the exception
// to it and goes on with the next task: the boundary of a program in which one failing event
// handler must not end everything else.
//
// Destruction: destroying a loop that still holds tasks or timers drops them without running
// them. Each dropped task is destroyed, which destroys whatever it owns: a coroutine suspended
// on this loop is destroyed (its locals are destructed) and the futures it would have completed
// fail with BrokenPromise. Work posted to the loop after its destruction (for example by a worker
// thread finishing late, through a LoopRef) is dropped the same way. Nothing leaks and nothing
// runs on a dead loop.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "async/task.h"

namespace async {

class LoopRef;
class PendingWork;

// Takes a failure (an exception) that nobody else will see.
using FailureHandler = std::function<void(std::exception_ptr)>;

class EventLoop {
 public:
  using Clock = std::chrono::steady_clock;
  using TimePoint = Clock::time_point;
  using Duration = Clock::duration;
  // Where the loop reads the time. Tests pass a manual clock; timers then fire when the clock
  // is advanced and the loop runs again.
  using TimeSource = std::function<TimePoint()>;
  using TimerId = std::uint64_t;

  EventLoop();
  explicit EventLoop(TimeSource now);
  ~EventLoop();

  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // Queues a task to run later on this loop. Any thread.
  void post(Task task);

  // Queues a task to run at (or after) a point in time. Any thread. Ids are never reused.
  TimerId postAt(TimePoint deadline, Task task);
  TimerId postAfter(Duration delay, Task task);

  // Removes a timer that has not run yet; false when it already ran, was cancelled or never
  // existed. Any thread.
  bool cancelTimer(TimerId id);

  // Runs tasks and timers, sleeping while there is nothing to do, until `stop` is called.
  void run();

  // Runs every ready task and every due timer, including those they make ready, until nothing
  // is ready; never sleeps. Returns how many tasks and timers ran. For tests.
  std::size_t runUntilIdle();

  // Runs the timers due now and the tasks queued now, but not what they post: one turn for a
  // driver that has other events to handle between turns. Never sleeps. Returns how many ran.
  // A stop requested during the turn ends it early (the rest stays queued, in order, and the
  // hook is called); a stop requested before it is forgotten. Not while `run` drives the loop.
  std::size_t runReady();

  // Installs the wake hook (see "Driven from outside"); an empty function removes it. The hook
  // must be cheap and callable from any thread (it posts an event to the driver's queue); it may
  // be called when nothing is ready yet, and more often than the driver wakes. Install it before
  // any other thread posts.
  void setWakeHook(std::function<void()> wake);

  // Runs tasks and due timers, sleeping in between, until nothing is queued and no PendingWork
  // mark is alive, or until `deadline`. The release of the last mark wakes it. Timers that are
  // not due are not waited for, and stop requests are ignored. Returns whether it settled before
  // the deadline. For finishing what a closing program has in flight.
  bool runUntilSettled(TimePoint deadline);

  // Installs the handler for exceptions that escape a task or a timer (see "Failures"); an empty
  // function removes it. It runs on the loop's thread, after the failed task is destroyed, and
  // must not throw. Install it before the loop runs, from the thread that runs it.
  void setFailureHandler(FailureHandler handler);

  // Makes `run` return after the task that is running now. Any thread. A stop requested while
  // the loop is not running makes the next `run` return at once.
  void stop();

  // Whether any task or timer is queued (due or not).
  bool hasPendingWork() const;

  // How many PendingWork marks are alive: work running elsewhere that will post back here.
  std::size_t outstandingWork() const;

  // The deadline of the earliest timer, or TimePoint::max() when there is none.
  TimePoint nextDeadline() const;

  TimePoint now() const;

  // A copyable, thread-safe handle that can post to this loop and outlives it.
  LoopRef ref() const;

  // The loop current on the calling thread, or nullptr.
  static EventLoop* current();

 private:
  friend class LoopRef;
  friend class PendingWork;
  struct Core;

  void makeCurrent();
  std::size_t runOnePass();

  std::shared_ptr<Core> core_;
};

// A handle to a loop that may be used from any thread and may outlive the loop: posting to a
// destroyed loop destroys the task without running it.
class LoopRef {
 public:
  LoopRef() = default;

  void post(Task task) const;
  EventLoop::TimerId postAfter(EventLoop::Duration delay, Task task) const;
  // Marks work that runs elsewhere and will post back to this loop (an offloaded job, a call
  // another thread answers). A loop that is drained before shutdown waits for such work instead
  // of guessing how long it takes.
  PendingWork expectWork() const;

  // Whether this refers to a loop (alive or not).
  explicit operator bool() const { return static_cast<bool>(core_); }
  bool operator==(const LoopRef& other) const { return core_ == other.core_; }

 private:
  friend class EventLoop;
  explicit LoopRef(std::shared_ptr<EventLoop::Core> core) : core_(std::move(core)) {}
  std::shared_ptr<EventLoop::Core> core_;
};

// A mark of outstanding work on a loop (see LoopRef::expectWork); released when destroyed.
// Move-only; any thread.
class PendingWork {
 public:
  PendingWork() = default;
  PendingWork(PendingWork&& other) noexcept : core_(std::move(other.core_)) {}
  PendingWork& operator=(PendingWork&& other) noexcept;
  PendingWork(const PendingWork&) = delete;
  PendingWork& operator=(const PendingWork&) = delete;
  ~PendingWork() { release(); }

  void release() noexcept;

 private:
  friend class LoopRef;
  explicit PendingWork(std::shared_ptr<EventLoop::Core> core);
  std::shared_ptr<EventLoop::Core> core_;
};

}  // namespace async

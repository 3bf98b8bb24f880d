#pragma once
// Future<T> and Promise<T>: results that complete later, usable with co_await.
//
// - A Future is a shared, copyable view of one result: a value or a failure (an exception).
//   Every holder sees the same outcome; a failure reaches every awaiter as the same exception
//   object.
// - A function returning Future<T> may be a coroutine. It starts running at once, in the
//   caller, up to its first suspension; `co_return v` completes its future, and an exception
//   that escapes it fails the future.
// - Continuations never run inside the call that completes the future: completing posts each
//   waiting continuation to the loop it was registered on. `co_await` of a future that is
//   already complete continues at once, without a trip through the loop.
// - A future may be completed on any thread; an awaiting coroutine always resumes on the loop
//   that was current when it suspended (EventLoop::current()).
// - A Promise dropped without completing its future fails it with BrokenPromise, so that no
//   awaiter waits forever. The same holds for a coroutine destroyed while suspended.

#include <atomic>
#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "async/event_loop.h"
#include "async/task.h"

namespace async {

// The future of a promise (or coroutine) that went away without completing it.
class BrokenPromise : public std::logic_error {
 public:
  BrokenPromise() : std::logic_error("broken promise: the operation was dropped before it completed") {}
};

template <class T>
class Future;
template <class T>
class Promise;

namespace detail {

// Owns a suspended coroutine until it is resumed. Destroying it unresumed destroys the frame:
// that is how work dropped by a dead loop is cleaned up.
class ResumeHandle {
 public:
  explicit ResumeHandle(std::coroutine_handle<> h) noexcept : handle_(h) {}
  ResumeHandle(ResumeHandle&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  ResumeHandle& operator=(ResumeHandle&&) = delete;
  ~ResumeHandle() {
    if (handle_) handle_.destroy();
  }
  void operator()() { std::exchange(handle_, {}).resume(); }

 private:
  std::coroutine_handle<> handle_;
};

EventLoop& requireCurrentLoop();

template <class T>
class SharedState {
 public:
  using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

  bool ready() const noexcept { return ready_.load(std::memory_order_acquire); }

  template <class... A>
  void setValue(A&&... args) {
    std::vector<Continuation> waiting;
    {
      std::lock_guard lock(mutex_);
      if (ready_.load(std::memory_order_relaxed)) throw std::logic_error("future already completed");
      value_.emplace(std::forward<A>(args)...);
      ready_.store(true, std::memory_order_release);
      waiting.swap(continuations_);
    }
    dispatch(waiting);
  }

  void setError(std::exception_ptr error) {
    std::vector<Continuation> waiting;
    {
      std::lock_guard lock(mutex_);
      if (ready_.load(std::memory_order_relaxed)) throw std::logic_error("future already completed");
      error_ = std::move(error);
      ready_.store(true, std::memory_order_release);
      waiting.swap(continuations_);
    }
    dispatch(waiting);
  }

  // Completes with BrokenPromise unless already complete; used by owners that go away. A state
  // found complete is left without taking the lock: completion is final, and nearly every owner
  // goes away after completing.
  void breakIfPending() noexcept {
    if (ready()) return;
    std::vector<Continuation> waiting;
    {
      std::lock_guard lock(mutex_);
      if (ready_.load(std::memory_order_relaxed)) return;
      error_ = std::make_exception_ptr(BrokenPromise());
      ready_.store(true, std::memory_order_release);
      waiting.swap(continuations_);
    }
    dispatch(waiting);
  }

  // Runs `task` on `loop` once the state is complete; never inside this call. A state found
  // complete posts at once, without the lock (completion is final).
  void subscribe(LoopRef loop, Task task) {
    if (!ready()) {
      std::lock_guard lock(mutex_);
      if (!ready_.load(std::memory_order_relaxed)) {
        continuations_.push_back({std::move(loop), std::move(task)});
        return;
      }
    }
    loop.post(std::move(task));
  }

  // Valid once ready.
  const std::exception_ptr& error() const noexcept { return error_; }
  const Stored& value() const {
    if (error_) std::rethrow_exception(error_);
    return *value_;
  }
  // Moves the value out, for values that cannot be copied; their future has one consumer.
  Stored takeValue() {
    if (error_) std::rethrow_exception(error_);
    return std::move(*value_);
  }

 private:
  struct Continuation {
    LoopRef loop;
    Task task;
  };

  static void dispatch(std::vector<Continuation>& waiting) {
    for (auto& c : waiting) c.loop.post(std::move(c.task));
  }

  std::atomic<bool> ready_{false};
  std::mutex mutex_;
  std::optional<Stored> value_;
  std::exception_ptr error_;
  std::vector<Continuation> continuations_;
};

template <class T>
struct PromiseTypeBase {
  std::shared_ptr<SharedState<T>> state = std::make_shared<SharedState<T>>();

  PromiseTypeBase() = default;
  PromiseTypeBase(const PromiseTypeBase&) = delete;
  PromiseTypeBase& operator=(const PromiseTypeBase&) = delete;
  // A coroutine destroyed while suspended never completes: its awaiters get BrokenPromise.
  ~PromiseTypeBase() { state->breakIfPending(); }

  std::suspend_never initial_suspend() noexcept { return {}; }
  std::suspend_never final_suspend() noexcept { return {}; }
  void unhandled_exception() { state->setError(std::current_exception()); }
};

template <class T>
struct PromiseType : PromiseTypeBase<T> {
  Future<T> get_return_object();
  template <class V>
    requires std::is_convertible_v<V&&, T>
  void return_value(V&& v) {
    this->state->setValue(std::forward<V>(v));
  }
};

template <>
struct PromiseType<void> : PromiseTypeBase<void> {
  Future<void> get_return_object();
  void return_void() { this->state->setValue(); }
};

}  // namespace detail

template <class T>
class Future {
 public:
  using promise_type = detail::PromiseType<T>;
  using value_type = T;

  // An empty future refers to no result; only assignment and validity checks are allowed.
  Future() = default;

  // Already completed futures.
  template <class V = T>
    requires(!std::is_void_v<V>)
  static Future ready(V value) {
    auto state = std::make_shared<detail::SharedState<T>>();
    state->setValue(std::move(value));
    return Future(std::move(state));
  }
  static Future ready()
    requires std::is_void_v<T>
  {
    auto state = std::make_shared<detail::SharedState<T>>();
    state->setValue();
    return Future(std::move(state));
  }
  static Future failed(std::exception_ptr error) {
    auto state = std::make_shared<detail::SharedState<T>>();
    state->setError(std::move(error));
    return Future(std::move(state));
  }

  bool valid() const noexcept { return static_cast<bool>(state_); }
  bool isReady() const noexcept { return state_ && state_->ready(); }
  bool hasError() const noexcept { return isReady() && state_->error() != nullptr; }

  // The failure of a completed future, or null.
  std::exception_ptr error() const noexcept { return isReady() ? state_->error() : nullptr; }

  // The value of a completed future; rethrows its failure. Throws std::logic_error when the
  // future has not completed.
  decltype(auto) get() const {
    if (!isReady()) throw std::logic_error("future not completed yet");
    if constexpr (std::is_void_v<T>) {
      state_->value();
    } else {
      return state_->value();
    }
  }

  // Runs `callback(future)` on `loop` once this completes (never inside this call).
  template <class F>
  void subscribe(LoopRef loop, F&& callback) const {
    state_->subscribe(std::move(loop), [self = *this, cb = std::forward<F>(callback)]() mutable { cb(self); });
  }

  // co_await: the value, or the failure rethrown. Suspends when not complete; resumes on the
  // loop that is current at the suspension. A value that cannot be copied (a unique_ptr) is
  // moved out to the awaiter: such a future has exactly one consumer.
  auto operator co_await() const noexcept {
    struct Awaiter {
      std::shared_ptr<detail::SharedState<T>> state;
      bool await_ready() const noexcept { return state->ready(); }
      void await_suspend(std::coroutine_handle<> h) {
        // Find the loop before taking ownership of the frame: when there is none, the throw
        // resumes the coroutine with the error instead of destroying it.
        LoopRef loop = detail::requireCurrentLoop().ref();
        state->subscribe(std::move(loop), detail::ResumeHandle(h));
      }
      T await_resume() const {
        if constexpr (std::is_void_v<T>) {
          state->value();
        } else if constexpr (std::is_copy_constructible_v<T>) {
          return state->value();
        } else {
          return state->takeValue();
        }
      }
    };
    return Awaiter{state_};
  }

 private:
  friend class Promise<T>;
  friend struct detail::PromiseType<T>;
  explicit Future(std::shared_ptr<detail::SharedState<T>> state) : state_(std::move(state)) {}

  std::shared_ptr<detail::SharedState<T>> state_;
};

// The producing side of a Future. Move-only: exactly one owner may complete it. Completing may
// happen on any thread. Dropping an uncompleted promise fails its future with BrokenPromise.
template <class T>
class Promise {
 public:
  Promise() : state_(std::make_shared<detail::SharedState<T>>()) {}
  Promise(Promise&&) noexcept = default;
  Promise& operator=(Promise&& other) noexcept {
    if (this != &other) {
      abandon();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  Promise(const Promise&) = delete;
  Promise& operator=(const Promise&) = delete;
  ~Promise() { abandon(); }

  Future<T> future() const { return Future<T>(state_); }

  template <class... A>
  void setValue(A&&... args) {
    state_->setValue(std::forward<A>(args)...);
  }
  void setError(std::exception_ptr error) { state_->setError(std::move(error)); }
  bool isCompleted() const noexcept { return state_->ready(); }

 private:
  void abandon() noexcept {
    if (state_) state_->breakIfPending();
  }
  std::shared_ptr<detail::SharedState<T>> state_;
};

namespace detail {
template <class T>
Future<T> PromiseType<T>::get_return_object() {
  return Future<T>(this->state);
}
inline Future<void> PromiseType<void>::get_return_object() { return Future<void>(this->state); }
}  // namespace detail

}  // namespace async

#pragma once
// A short busy wait before a thread goes to sleep on a condition variable.
//
// Handing work to a sleeping thread costs a futex wake and a context switch on each side, tens of
// microseconds on a virtual machine with idle processors (an idle virtual processor must be woken
// first), which is far more than the work itself when a coroutine awaits one small file write
// after another. A thread that expects an answer soon (a loop with work in flight, a worker that
// has just finished a job) spins for a few microseconds first; only when nothing arrives in that
// time does it sleep. The budget bounds the CPU wasted when nothing comes.
//
// Spinning pays only while the thread it waits for is running on another processor. On a
// machine with more runnable threads than processors it is not: the spinner holds a processor
// the other thread needs, and a spinner that yields between checks waits a whole round of the
// scheduler each time (milliseconds per hand-over, measured at twenty runnable threads on two
// processors, against microseconds for going to sleep at once, since a thread that wakes from
// sleep is run soon). So a spin that runs out of its budget, or that gets its answer only after
// the budget (the spinner lost its processor meanwhile), makes the thread skip the spin of its
// next waits, twice as many after each such spin, up to kMaxSkippedSpins; a spin that pays
// starts the count again.

#include <algorithm>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace async {

// How long a thread spins before it sleeps.
inline constexpr std::chrono::microseconds kSpinBudget{50};

// The most waits a thread goes straight to sleep in after a spin that did not pay: then it tries
// a spin again, to learn whether the machine has become quiet.
inline constexpr unsigned kMaxSkippedSpins = 64;

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

namespace detail {
// Per thread: how many of its next waits skip the spin, and how many the last spin that did not
// pay made it skip.
struct SpinBackoff {
  unsigned toSkip = 0;
  unsigned lastSkipped = 0;
};
inline thread_local SpinBackoff tSpinBackoff;

inline void spinDidNotPay(SpinBackoff& backoff) {
  backoff.lastSkipped = std::min(kMaxSkippedSpins, std::max(1u, backoff.lastSkipped * 2));
  backoff.toSkip = backoff.lastSkipped;
}
}  // namespace detail

// Spins until `ready()` returns true or the budget is spent; returns the last `ready()`. While
// the thread skips spins (see above) it only asks `ready()` once.
template <class Ready>
bool spinUntil(Ready&& ready, std::chrono::nanoseconds budget = kSpinBudget) {
  detail::SpinBackoff& backoff = detail::tSpinBackoff;
  if (backoff.toSkip > 0) {
    --backoff.toSkip;
    return ready();
  }
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + budget;
  for (;;) {
    // The clock is read only every few rounds; a pause lasts tens of cycles.
    for (int i = 0; i < 64; ++i) {
      if (ready()) {
        if (std::chrono::steady_clock::now() <= deadline) {
          backoff.lastSkipped = 0;
        } else {
          detail::spinDidNotPay(backoff);
        }
        return true;
      }
      cpuRelax();
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      detail::spinDidNotPay(backoff);
      return ready();
    }
  }
}

}  // namespace async

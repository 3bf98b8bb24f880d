#pragma once
// A short busy wait before a thread goes to sleep on a condition variable.
//
// Handing work to a sleeping thread costs a futex wake and a context switch on each side, tens of
// microseconds on a virtual machine, which is far more than the work itself when a coroutine
// awaits one small file write after another. A thread that expects an answer soon (a loop with
// work in flight, a worker that has just finished a job) spins for a few microseconds first;
// only when nothing arrives in that time does it sleep. The budget bounds the CPU wasted when
// nothing comes.

#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace async {

// How long a thread spins before it sleeps.
inline constexpr std::chrono::microseconds kSpinBudget{50};

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Spins until `ready()` returns true or the budget is spent; returns the last `ready()`.
template <class Ready>
bool spinUntil(Ready&& ready, std::chrono::nanoseconds budget = kSpinBudget) {
  const auto deadline = std::chrono::steady_clock::now() + budget;
  for (;;) {
    // The clock is read only every few rounds; a pause lasts tens of cycles.
    for (int i = 0; i < 64; ++i) {
      if (ready()) return true;
      cpuRelax();
    }
    if (std::chrono::steady_clock::now() >= deadline) return ready();
  }
}

}  // namespace async

#pragma once
// A short busy wait before a thread goes to sleep on a condition variable.
//
// Handing work to a sleeping thread costs a futex wake and a context switch on each side, tens of
// microseconds on a virtual machine, which is far more than the work itself when a coroutine
// awaits one small file write after another. A thread that expects an answer soon (a loop with
// work in flight, a worker that has just finished a job) spins for a few microseconds first;
// only when nothing arrives in that time does it sleep. The budget bounds the CPU wasted when
// nothing comes.

#include <algorithm>
#include <chrono>
#include <thread>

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

// How long a spinning thread keeps its processor before it offers it to others between checks.
inline constexpr std::chrono::microseconds kBusyPart{5};

// Spins until `ready()` returns true or the budget is spent; returns the last `ready()`. The first
// microseconds busy-wait; after that the thread yields between checks, so that on a machine with
// more runnable threads than processors the thread it waits for gets to run.
template <class Ready>
bool spinUntil(Ready&& ready, std::chrono::nanoseconds budget = kSpinBudget) {
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + budget;
  const auto busyUntil = start + std::min<std::chrono::nanoseconds>(kBusyPart, budget);
  for (;;) {
    // The clock is read only every few rounds; a pause lasts tens of cycles.
    for (int i = 0; i < 64; ++i) {
      if (ready()) return true;
      cpuRelax();
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return ready();
    if (now >= busyUntil) std::this_thread::yield();
  }
}

}  // namespace async

#pragma once
// Waiting for a condition that another thread or process brings about: a file, a line of
// output, a window, a frame. Tests wait for conditions with generous limits, never for a fixed
// time.

#include <chrono>
#include <thread>

namespace lirra::testing {

// Checks `done` until it holds (true) or `timeout` has passed (false), calling `between()` after
// each check that failed: the step that lets the condition come about (pumping a harness's
// frames, say).
template <class Done, class Between>
bool waitUntil(Done&& done, std::chrono::milliseconds timeout, Between&& between) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    between();
  }
  return true;
}

// The same, resting `interval` between checks while the work happens elsewhere.
template <class Done>
bool waitUntil(Done&& done, std::chrono::milliseconds timeout,
               std::chrono::milliseconds interval = std::chrono::milliseconds(2)) {
  return waitUntil(done, timeout, [interval] { std::this_thread::sleep_for(interval); });
}

}  // namespace lirra::testing

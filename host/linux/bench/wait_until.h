#pragma once
// Polling for a condition that another process or thread brings about.

#include <chrono>
#include <thread>

namespace lirra::bench {

// Checks `done` every `interval` until it holds (true) or `timeout` has passed (false).
template <class Condition>
bool waitUntil(Condition done, std::chrono::milliseconds timeout,
               std::chrono::milliseconds interval = std::chrono::milliseconds(2)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(interval);
  }
  return true;
}

}  // namespace lirra::bench

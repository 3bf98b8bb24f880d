#pragma once
// The drill reports nothing to the learner: a user action that fails leaves the screen as it was.
// The failure does not vanish, though: it is written to standard error with the action's name.

#include <exception>
#include <string_view>

namespace lirra {

// Writes "lirra: <action> failed: <what>" to standard error.
void reportDroppedFailure(std::string_view action, const std::exception_ptr& error);

// Runs `run`; a failure is reported as above and goes no further.
template <class F>
void dropping(std::string_view action, F&& run) {
  try {
    run();
  } catch (...) {
    reportDroppedFailure(action, std::current_exception());
  }
}

}  // namespace lirra

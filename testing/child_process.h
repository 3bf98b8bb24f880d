#pragma once
// A program a test or a benchmark starts and ends: lirra, the tessel tool, a store's helper
// process, xdotool. Its standard output and error go together into one file (or nowhere), so
// what it printed can be read while it runs and after. POSIX.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lirra::testing {

class ChildProcess {
 public:
  // Starts `program` (a path, or a name looked up on PATH) with `arguments` and the caller's
  // environment changed by `environment` (an empty value removes the variable), writing its
  // output to `output` (nothing: discarded). Standard input is empty. The child is in a process
  // group of its own (a signal meant for the test runner does not reach it) and is killed when
  // the process that started it dies. Throws std::runtime_error when it cannot be started.
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment = {},
               std::optional<std::filesystem::path> output = std::nullopt);
  // A child still running is killed: a failed test leaves no program behind.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // When it was started (just before the fork).
  std::chrono::steady_clock::time_point started() const { return started_; }
  bool running();
  void signal(int number);
  // The exit code, or 128 + the signal that ended it; nullopt when it still runs after `timeout`.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  // SIGKILL, then its end: the exit code as wait() gives it.
  int kill();
  // Everything it has written so far (empty when its output is discarded).
  std::string output() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::optional<std::filesystem::path> output_;
  std::chrono::steady_clock::time_point started_;
};

// Runs `program` to its end (within a minute) and returns its exit code and output, kept in
// the file `scratch`.
struct RunResult {
  int exitCode = -1;
  std::string output;
};
RunResult runToEnd(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& scratch);

}  // namespace lirra::testing

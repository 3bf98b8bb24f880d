#pragma once
// A program the tests start and end: lirra itself, or the tessel tool. Its standard output and
// error go together into one file, so what it printed can be read while it runs and after.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lirra::e2e {

class ChildProcess {
 public:
  // Starts `program` with `arguments`, the test's own environment changed by `environment`
  // (an empty value removes the variable), writing its output to `output`.
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, std::filesystem::path output);
  // A child still running is killed: a failed test leaves no program behind.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  void signal(int number);
  // The exit code, or 128 + the signal that ended it; nullopt when it still runs after `timeout`.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  // Everything it has written so far.
  std::string output() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::filesystem::path output_;
};

// Runs `program` to its end (within a minute) and returns its exit code and output.
struct RunResult {
  int exitCode = -1;
  std::string output;
};
RunResult runToEnd(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& scratch);

}  // namespace lirra::e2e

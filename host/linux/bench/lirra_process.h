#pragma once
// A real `lirra` process started the way a user's desktop starts it, for benchmarks that watch
// it from outside: its own HOME (so its documents folder, and with it the store, is the
// benchmark's), SDL's dummy audio driver (which consumes samples at the real pace), scale 1 so
// that window coordinates are logical pixels, and the benchmark's DISPLAY.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "testing/child_process.h"

namespace lirra::bench {

class LirraProcess {
 public:
  // Starts `executable` with HOME = `home` (its output goes to lirra.log there); throws when it
  // cannot be started.
  LirraProcess(const std::filesystem::path& executable, const std::filesystem::path& home);
  // Ends it as a desktop session would (SIGTERM) and waits for it.
  ~LirraProcess();
  LirraProcess(const LirraProcess&) = delete;
  LirraProcess& operator=(const LirraProcess&) = delete;

  pid_t pid() const { return process_.pid(); }
  // When the process was started (just before the spawn).
  std::chrono::steady_clock::time_point started() const { return process_.started(); }
  // The same moment on the file system's clock, to compare with files' modification times.
  std::filesystem::file_time_type startedOnFileClock() const { return startedOnFileClock_; }
  // Whether it still runs.
  bool running();
  // CPU time (user + system, all threads) used so far, from /proc/<pid>/stat.
  std::chrono::duration<double> cpuTime() const;
  // Resident memory now, in MiB, from /proc/<pid>/status.
  double residentMiB() const;
  // Sends SIGTERM and waits; answers the exit code (128 + the signal when one ended it).
  int terminate();

 private:
  std::filesystem::file_time_type startedOnFileClock_;
  testing::ChildProcess process_;
};

// The box file of `box` in the documents folder that LirraProcess gives a HOME.
std::filesystem::path boxFile(const std::filesystem::path& home, const std::string& box);

// Waits until that box file has not changed for a second (an import writes its records one
// after the other, so the file settles once the last one is written; at most five minutes), and
// answers its modification time then: the moment of the last write.
std::filesystem::file_time_type waitForBoxToSettle(const std::filesystem::path& home, const std::string& box);

}  // namespace lirra::bench

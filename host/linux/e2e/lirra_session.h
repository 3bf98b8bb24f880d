#pragma once
// A user of lirra for one test: a fresh home folder (and so an empty documents folder) on the
// test display, in which the real program is started as often as the test needs, and the waits
// on what it shows. Every wait is on a condition, with a generous time-out: under the sanitizers
// a start takes several times as long.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/linux/e2e/box_files.h"
#include "testing/child_process.h"
#include "testing/x_display.h"

namespace lirra::e2e {

using testing::ChildProcess;
using testing::Image;
using testing::Point;
using testing::RunResult;
using testing::runToEnd;
using testing::XDisplay;

constexpr std::chrono::seconds kPatience{60};

// Polls `condition` until it holds or `timeout` passes.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kPatience);

class LirraRun;

class LirraSession {
 public:
  explicit LirraSession(XDisplay& display);
  // Removes the home folder, unless the test failed: then it stays for a look, with the window's
  // last capture beside it.
  ~LirraSession();

  const std::filesystem::path& scratch() const { return scratch_; }
  const std::filesystem::path& documents() const { return documents_; }
  const BoxFiles& boxes() const { return boxes_; }

  // lirra's environment in this session: its home, the test display, SDL's dummy audio driver or
  // its disk driver recording to `recording`.
  std::map<std::string, std::string> environment(const std::filesystem::path& recording = {}) const;
  std::unique_ptr<LirraRun> start(const std::filesystem::path& recording = {});
  // Starts it with these variables of environment() changed (an empty value stays set, empty).
  std::unique_ptr<LirraRun> startWith(const std::map<std::string, std::string>& changes);
  // A copy of the built installation in the scratch folder (the executable, its libraries and
  // data/, hard links where the file system allows), without these files of its asset bundle
  // ("assets/pub/0.mp3"); the copy's lirra. Each call makes a copy of its own.
  std::filesystem::path installationWithout(const std::set<std::string>& assets);
  // Starts the built lirra with its standard error going to the file `errors` alone: the run's
  // output is then its standard output only.
  std::unique_ptr<LirraRun> startWithErrorsTo(const std::filesystem::path& errors);
  // Starts the lirra of such a copy, as start() does the built one.
  std::unique_ptr<LirraRun> startCopy(const std::filesystem::path& lirra, const std::filesystem::path& recording = {});

 private:
  std::unique_ptr<LirraRun> startWith(const std::map<std::string, std::string>& changes,
                                      const std::filesystem::path& recording);

  XDisplay& display_;
  std::filesystem::path scratch_;
  std::filesystem::path documents_;
  BoxFiles boxes_;
  int starts_ = 0;
  int copies_ = 0;
};

class LirraRun {
 public:
  // The built lirra.
  LirraRun(XDisplay& display, const std::map<std::string, std::string>& environment, std::filesystem::path scratch);
  // Another program that opens lirra's window (lirra.exe under Wine).
  LirraRun(XDisplay& display, const std::filesystem::path& program, const std::vector<std::string>& arguments,
           const std::map<std::string, std::string>& environment, std::filesystem::path scratch);

  ChildProcess& process() { return process_; }
  // Its window, once mapped (0 when it never came or the program ended first).
  unsigned long window();
  Image capture();
  // Captures until `shows` holds for a capture, which it returns; empty when the program ended
  // or the time ran out first.
  Image waitUntilShown(const std::function<bool(const Image&)>& shows, std::chrono::milliseconds timeout = kPatience);
  void click(Point at) { display_.click(window(), at); }
  void drag(Point from, Point to) { display_.drag(window(), from, to); }
  // A key by its X keysym name ("bracketleft").
  void key(const std::string& keysym) { display_.key(window(), keysym); }
  void close() { display_.requestClose(window()); }
  // The exit code, waiting for the end; -1 when it does not end in time.
  int exitCode();

 private:
  XDisplay& display_;
  std::filesystem::path scratch_;
  ChildProcess process_;
  unsigned long window_ = 0;
  Image last_;
};

}  // namespace lirra::e2e

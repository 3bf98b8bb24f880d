#include "host/linux/e2e/lirra_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "host/linux/e2e/screen.h"
#include "testing/wait_until.h"

namespace lirra::e2e {
namespace fs = std::filesystem;

namespace {

// Under the sanitizers, lirra's leak check ignores what the system libraries keep for the
// process's lifetime; every other leak still ends it with a failure.
std::string leakOptions() {
  std::string options = std::string("suppressions=") + LIRRA_E2E_LSAN_SUPPRESSIONS;
  if (const char* given = std::getenv("LSAN_OPTIONS"); given != nullptr && *given != '\0') {
    options = std::string(given) + ":" + options;
  }
  return options;
}

}  // namespace

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  return testing::waitUntil(condition, timeout, std::chrono::milliseconds(20));
}

LirraSession::LirraSession(XDisplay& display)
    : display_(display),
      scratch_(fs::temp_directory_path() / ("lirra_e2e_" + std::to_string(std::random_device{}()))),
      documents_(scratch_ / "home" / "Documents"),
      boxes_(TESSEL_EXECUTABLE, documents_, scratch_) {
  fs::remove_all(scratch_);
  fs::create_directories(scratch_ / "home");
}

LirraSession::~LirraSession() {
  if (::testing::Test::HasFailure()) {
    std::fprintf(stderr, "the failed test's home folder and captures stay in %s\n", scratch_.c_str());
  } else {
    fs::remove_all(scratch_);
  }
}

std::map<std::string, std::string> LirraSession::environment(const fs::path& recording) const {
  return {
      {"HOME", (scratch_ / "home").string()},
      {"DISPLAY", display_.name()},
      // The documents folder is HOME's Documents: no user-dirs file of the test's own user applies.
      {"XDG_CONFIG_HOME", ""},
      // The screens are read by pixel positions at scale 1.
      {"LIRRA_SCALE", "1"},
      {"GDK_SCALE", ""},
      {"SDL_AUDIODRIVER", recording.empty() ? "dummy" : "disk"},
      {"SDL_DISKAUDIOFILE", recording.string()},
      {"LSAN_OPTIONS", leakOptions()},
      // The session has no message bus, as a fresh login on a bare X server has none. With no
      // address at all, D-Bus would fork a helper to start one while lirra's font thread runs,
      // and under the sanitizers that fork can leave the helper stuck on the allocator's lock.
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (scratch_ / "no-session-bus").string()},
  };
}

std::unique_ptr<LirraRun> LirraSession::start(const fs::path& recording) { return startWith({}, recording); }

std::unique_ptr<LirraRun> LirraSession::startWith(const std::map<std::string, std::string>& changes) {
  return startWith(changes, {});
}

std::unique_ptr<LirraRun> LirraSession::startWith(const std::map<std::string, std::string>& changes,
                                                  const fs::path& recording) {
  std::map<std::string, std::string> variables = environment(recording);
  for (const auto& [name, value] : changes) variables[name] = value;
  const fs::path run = scratch_ / ("run" + std::to_string(++starts_));
  fs::create_directories(run);
  return std::make_unique<LirraRun>(display_, variables, run);
}

fs::path LirraSession::installationWithout(const std::set<std::string>& assets) {
  const fs::path built = fs::path(LIRRA_EXECUTABLE).parent_path();
  const fs::path copy = scratch_ / ("installation" + std::to_string(++copies_));
  const fs::path bundle = built / "data" / "plume_assets";
  std::set<std::string> left = assets;
  const auto place = [&](const fs::path& from, const fs::path& to) {
    if (fs::is_symlink(from)) {
      fs::copy_symlink(from, to);
    } else if (fs::is_directory(from)) {
      fs::create_directories(to);
    } else {
      std::error_code error;
      fs::create_hard_link(from, to, error);
      if (error) fs::copy_file(from, to);
    }
  };
  fs::create_directories(copy);
  // The executable and the libraries beside it; the engine finds data/ beside the executable
  // (a hard link is the copy's own path, where a symbolic link would lead back to the build).
  for (const auto& entry : fs::directory_iterator(built)) {
    const std::string name = entry.path().filename().string();
    if (name == "lirra" || name.ends_with(".so")) place(entry.path(), copy / name);
  }
  // data/: the application library and the bundle (data/plume_assets), but for the files left out.
  const fs::path data = built / "data";
  fs::create_directories(copy / "data");
  for (const auto& entry : fs::recursive_directory_iterator(data)) {
    // Lexically: a link is copied as the link it is, not followed.
    const fs::path relative = entry.path().lexically_relative(data);
    if (left.erase(entry.path().lexically_relative(bundle).generic_string()) != 0) continue;
    place(entry.path(), copy / "data" / relative);
  }
  if (!left.empty()) throw std::runtime_error("the installation has no " + *left.begin());
  return copy / "lirra";
}

std::unique_ptr<LirraRun> LirraSession::startCopy(const fs::path& lirra, const fs::path& recording) {
  const fs::path run = scratch_ / ("run" + std::to_string(++starts_));
  fs::create_directories(run);
  return std::make_unique<LirraRun>(display_, lirra, std::vector<std::string>{}, environment(recording), run);
}

std::unique_ptr<LirraRun> LirraSession::startWithErrorsTo(const fs::path& errors) {
  const fs::path run = scratch_ / ("run" + std::to_string(++starts_));
  fs::create_directories(run);
  // exec: the shell becomes lirra, so the window is found by the pid started.
  return std::make_unique<LirraRun>(display_, "/bin/sh",
                                    std::vector<std::string>{"-c", "exec \"$0\" 2>\"$1\"", LIRRA_EXECUTABLE, errors.string()},
                                    environment(), run);
}

LirraRun::LirraRun(XDisplay& display, const std::map<std::string, std::string>& environment, fs::path scratch)
    : LirraRun(display, LIRRA_EXECUTABLE, {}, environment, std::move(scratch)) {}

LirraRun::LirraRun(XDisplay& display, const fs::path& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment, fs::path scratch)
    : display_(display), scratch_(std::move(scratch)), process_(program, arguments, environment, scratch_ / "output.txt") {}

unsigned long LirraRun::window() {
  if (window_ == 0) {
    waitFor([this] {
      window_ = display_.windowOf(process_.pid());
      return window_ != 0 || !process_.running();
    });
  }
  return window_;
}

Image LirraRun::capture() {
  const unsigned long w = window();
  if (w != 0) last_ = display_.capture(w);
  return last_;
}

Image LirraRun::waitUntilShown(const std::function<bool(const Image&)>& shows, std::chrono::milliseconds timeout) {
  Image shown;
  const bool ok = waitFor(
      [&] {
        if (!process_.running()) return true;
        const Image image = capture();
        if (!shows(image)) return false;
        shown = image;
        return true;
      },
      timeout);
  if (!ok || shown.width == 0) {
    savePpm(last_, scratch_ / "last-capture.ppm");
    return {};
  }
  return shown;
}

int LirraRun::exitCode() {
  const auto code = process_.wait(kPatience);
  return code ? *code : -1;
}

}  // namespace lirra::e2e

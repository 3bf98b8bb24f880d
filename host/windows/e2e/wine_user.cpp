/*
 * Builds a throwaway Windows user under one scratch folder: home, Wine prefix, Documents and the
 * ALSA recording. make() constructs the object first, because the tools that create the prefix
 * already need the paths in environment(); then it creates the prefix, sets its Windows version
 * and points Documents at the scratch folder, and a step that fails ends it with null. Programs
 * and Wine tools alike run on environment(), so they share that prefix.
 */
#include "host/windows/e2e/wine_user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

namespace lirra::e2e {
namespace fs = std::filesystem;

namespace {

// The limit for each tool run, not for the whole of make(): its three runs (wineboot, wineserver,
// the registry tool) can take nine minutes together.
constexpr std::chrono::minutes kPrefixPatience{3};

// Runs a Wine tool to its end in `environment`; its exit code, -1 when it did not end in time.
int runWineTool(const std::string& tool, const std::vector<std::string>& arguments,
                const std::map<std::string, std::string>& environment, const fs::path& output) {
  ChildProcess process(tool, arguments, environment, output);
  const auto code = process.wait(kPrefixPatience);
  return code ? *code : -1;
}

}  // namespace

std::optional<fs::path> WineUser::installation(std::string& whyNot) {
  const char* install = std::getenv("LIRRA_WINDOWS_INSTALL");
  if (install == nullptr || *install == '\0' || !fs::exists(fs::path(install) / "lirra.exe")) {
    whyNot = "LIRRA_WINDOWS_INSTALL names no installation of lirra.exe (./dev test stages one)";
    return std::nullopt;
  }
  return fs::absolute(install);
}

std::unique_ptr<WineUser> WineUser::make(XDisplay& display, const fs::path& install, std::string& whyNot) {
  const fs::path scratch = fs::temp_directory_path() / ("lirra_wine_e2e_" + std::to_string(std::random_device{}()));
  std::unique_ptr<WineUser> user(new WineUser(display, install, scratch));
  const auto environment = user->environment();
  // wineserver -w returns once the prefix's server has ended, so wineboot's changes are on disk
  // before the next step; it is not run when wineboot failed.
  if (runWineTool("wineboot", {"--init"}, environment, scratch / "wineboot.txt") != 0 ||
      runWineTool("wineserver", {"-w"}, environment, scratch / "wineserver.txt") != 0) {
    whyNot = "the Wine prefix could not be made (see " + (scratch / "wineboot.txt").string() + ")";
    return nullptr;
  }
  // A new prefix reports Windows 7, which lirra.exe refuses; its users have Windows 10 or later.
  if (!user->setWindowsVersion("win10")) {
    whyNot = "the Wine prefix cannot be set to Windows 10";
    return nullptr;
  }
  // Wine points the prefix's Documents at the home folder; the test's own folder takes its place.
  const fs::path users = user->prefix_ / "drive_c" / "users";
  // Takes the first user other than Public whose Documents is a link. Removing it removes the link
  // alone and leaves the home folder it points to.
  for (const auto& entry : fs::directory_iterator(users)) {
    const fs::path link = entry.path() / "Documents";
    if (entry.path().filename() == "Public" || !fs::is_symlink(link)) continue;
    fs::remove(link);
    fs::create_directory_symlink(user->documents_, link);
    return user;
  }
  whyNot = "the Wine prefix has no user's Documents folder";
  return nullptr;
}

// Members are initialized in the order the header declares them, so scratch_ has to stay ahead of
// the paths built from it, and documents_ ahead of boxes_.
WineUser::WineUser(XDisplay& display, fs::path install, fs::path scratch)
    : display_(display),
      install_(std::move(install)),
      scratch_(std::move(scratch)),
      home_(scratch_ / "home"),
      prefix_(scratch_ / "prefix"),
      documents_(scratch_ / "Documents"),
      recording_(scratch_ / "device.raw"),
      boxes_(TESSEL_EXECUTABLE, documents_, scratch_) {
  fs::remove_all(scratch_);
  fs::create_directories(home_);
  fs::create_directories(documents_);
  std::ofstream(home_ / ".asoundrc") << "pcm.!default { type file; slave.pcm \"null\"; file \""
                                      << recording_.string() << "\"; format \"raw\" }\n";
}

WineUser::~WineUser() {
  // Stopped first, so that no process of the prefix still writes into the folder while it is
  // removed.
  runWineTool("wineserver", {"-k"}, environment(), scratch_ / "wineserver-end.txt");
  if (::testing::UnitTest::GetInstance()->failed_test_count() > 0) {
    std::fprintf(stderr, "the failed tests' prefix, documents and outputs stay in %s\n", scratch_.c_str());
  } else {
    fs::remove_all(scratch_);
  }
}

std::vector<std::string> WineUser::documentFiles() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(documents_)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Clears the folder's contents but keeps the folder, since the prefix's link points to it. A
// recording that does not exist is no error for fs::remove.
void WineUser::forget() {
  for (const auto& entry : fs::directory_iterator(documents_)) fs::remove_all(entry.path());
  fs::remove(recording_);
}

std::map<std::string, std::string> WineUser::environment() const {
  return {
      {"HOME", home_.string()},
      {"WINEPREFIX", prefix_.string()},
      {"WINEARCH", "win64"},
      {"WINEDEBUG", "-all"},
      // No runtime installers: lirra needs neither .NET nor the HTML engine.
      {"WINEDLLOVERRIDES", "mscoree,mshtml="},
      {"DISPLAY", display_.name()},
      // Wine's ALSA driver, on the home's configuration: no sound server the developer may run.
      {"PULSE_SERVER", "unix:/nonexistent"},
      // No user-dirs file of the test's own user applies.
      {"XDG_CONFIG_HOME", ""},
  };
}

// For example, /tmp/a.txt becomes Z:\tmp\a.txt.
std::string WineUser::windowsPath(const fs::path& path) {
  std::string windows = "Z:" + fs::absolute(path).string();
  std::replace(windows.begin(), windows.end(), '/', '\\');
  return windows;
}

std::unique_ptr<LirraRun> WineUser::start(const fs::path& program, const std::vector<std::string>& arguments,
                                          const std::map<std::string, std::string>& changes) {
  const fs::path run = scratch_ / ("run" + std::to_string(++starts_));
  fs::create_directories(run);
  std::vector<std::string> wineArguments{program.string()};
  wineArguments.insert(wineArguments.end(), arguments.begin(), arguments.end());
  auto changed = environment();
  // A change replaces the whole value: one for WINEDLLOVERRIDES has to repeat mscoree and mshtml
  // to keep them off.
  for (const auto& [name, value] : changes) changed[name] = value;
  return std::make_unique<LirraRun>(display_, "wine", wineArguments, changed, run);
}

fs::path WineUser::installationWithout(const std::set<std::string>& assets) {
  const fs::path copy = scratch_ / ("installation" + std::to_string(++copies_));
  const fs::path bundle = install_ / "data" / "plume_assets";
  std::set<std::string> left = assets;
  for (const auto& entry : fs::recursive_directory_iterator(install_)) {
    const fs::path to = copy / entry.path().lexically_relative(install_);
    if (entry.is_directory()) {
      fs::create_directories(to);
      continue;
    }
    // Names are compared relative to the bundle: data/plume_assets/assets/pub/0.mp3 becomes
    // assets/pub/0.mp3, while lirra.exe becomes ../../lirra.exe. Each match leaves the set.
    if (left.erase(entry.path().lexically_relative(bundle).generic_string()) != 0) continue;
    fs::create_directories(to.parent_path());
    std::error_code error;
    // A hard link shares its content with the installation, so a file of the copy must not be
    // changed in place.
    fs::create_hard_link(entry.path(), to, error);
    if (error) fs::copy_file(entry.path(), to);
  }
  // A name still in the set matched no file, for instance a misspelled one; without the throw a
  // test would run with that asset never taken out.
  if (!left.empty()) throw std::runtime_error("the installation has no " + *left.begin());
  return copy / "lirra.exe";
}

// The setting stays in the prefix, which the program's tests share, so a test that changes it has
// to set win10 again.
bool WineUser::setWindowsVersion(const std::string& version) {
  return runWineTool("wine", {"reg", "add", "HKCU\\Software\\Wine", "/v", "Version", "/d", version, "/f"}, environment(),
                     scratch_ / ("version-" + version + ".txt")) == 0;
}

}  // namespace lirra::e2e

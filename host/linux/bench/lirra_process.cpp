#include "host/linux/bench/lirra_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "host/linux/bench/wait_until.h"

extern char** environ;

namespace lirra::bench {

namespace fs = std::filesystem;

namespace {

// The environment of the benchmark, with the variables that decide where Lirra keeps its data,
// how it plays sound and how it scales replaced.
std::vector<std::string> childEnvironment(const fs::path& home) {
  const std::vector<std::string> replaced = {"HOME", "XDG_CONFIG_HOME", "SDL_AUDIODRIVER", "LIRRA_SCALE", "GDK_SCALE"};
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (std::find(replaced.begin(), replaced.end(), name) == replaced.end()) env.push_back(text);
  }
  env.push_back("HOME=" + home.string());
  env.push_back("SDL_AUDIODRIVER=dummy");
  env.push_back("LIRRA_SCALE=1");
  return env;
}

}  // namespace

LirraProcess::LirraProcess(const fs::path& executable, const fs::path& home) {
  const std::vector<std::string> env = childEnvironment(home);
  std::vector<char*> envp;
  for (const std::string& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  const std::string program = executable.string();
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

  // Lirra's own output would interleave with the figures.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  started_ = std::chrono::steady_clock::now();
  startedOnFileClock_ = fs::file_time_type::clock::now();
  const int error = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(error));
}

LirraProcess::~LirraProcess() { terminate(); }

bool LirraProcess::running() {
  if (reaped_) return false;
  if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

std::chrono::duration<double> LirraProcess::cpuTime() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name may hold blanks and parentheses; the fields after it start past the last ')'.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return std::chrono::duration<double>(0);
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  // Fields 3 to 13 precede utime (14) and stime (15).
  for (int i = 3; i <= 13; ++i) fields >> field;
  unsigned long long user = 0;
  unsigned long long system = 0;
  fields >> user >> system;
  return std::chrono::duration<double>(static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK)));
}

double LirraProcess::residentMiB() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return -1;
}

int LirraProcess::terminate() {
  if (!reaped_) {
    kill(pid_, SIGTERM);
    while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
  }
  return status_;
}

fs::path boxFile(const fs::path& home, const std::string& box) {
  std::string file = box;
  std::transform(file.begin(), file.end(), file.begin(), [](unsigned char c) { return std::tolower(c); });
  return home / "Documents" / (file + ".tessel");
}

fs::file_time_type waitForBoxToSettle(const fs::path& home, const std::string& box) {
  using namespace std::chrono_literals;
  const fs::path file = boxFile(home, box);
  auto last = fs::file_time_type();
  auto stableSince = std::chrono::steady_clock::now();
  waitUntil(
      [&] {
        std::error_code error;
        const auto written = fs::last_write_time(file, error);
        if (error || written != last) {
          last = written;
          stableSince = std::chrono::steady_clock::now();
          return false;
        }
        return std::chrono::steady_clock::now() - stableSince > 1s;
      },
      300s, 20ms);
  return last;
}

}  // namespace lirra::bench

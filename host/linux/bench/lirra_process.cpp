#include "host/linux/bench/lirra_process.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "testing/wait_until.h"

namespace lirra::bench {

namespace fs = std::filesystem;

namespace {

// Lirra's own output would interleave with the figures: it goes to a file in its home.
fs::path logIn(const fs::path& home) {
  fs::create_directories(home);
  return home / "lirra.log";
}

}  // namespace

LirraProcess::LirraProcess(const fs::path& executable, const fs::path& home)
    : startedOnFileClock_(fs::file_time_type::clock::now()),
      // Where Lirra keeps its data, how it plays sound and how it scales are the benchmark's.
      process_(executable, {},
               {{"HOME", home.string()},
                {"XDG_CONFIG_HOME", ""},
                {"SDL_AUDIODRIVER", "dummy"},
                {"LIRRA_SCALE", "1"},
                {"GDK_SCALE", ""}},
               logIn(home)) {}

LirraProcess::~LirraProcess() { terminate(); }

bool LirraProcess::running() { return process_.running(); }

std::chrono::duration<double> LirraProcess::cpuTime() const {
  std::ifstream in("/proc/" + std::to_string(pid()) + "/stat");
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
  std::ifstream status("/proc/" + std::to_string(pid()) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return -1;
}

int LirraProcess::terminate() {
  process_.signal(SIGTERM);
  // Lirra finishes its store's writes before it exits; that is bounded by seconds.
  if (const auto code = process_.wait(std::chrono::minutes(5))) return *code;
  return process_.kill();
}

fs::path boxFile(const fs::path& home, const std::string& box) {
  std::string file = box;
  std::transform(file.begin(), file.end(), file.begin(), [](unsigned char c) { return std::tolower(c); });
  return home / "Documents" / (file + ".tessel");
}

fs::file_time_type waitForBoxToSettle(const fs::path& home, const std::string& box) {
  using namespace std::chrono_literals;
using testing::waitUntil;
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

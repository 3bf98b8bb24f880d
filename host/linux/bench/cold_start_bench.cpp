// Cold start of the real `lirra` process, seen from the X display as a user sees it: from the
// spawn to the first frame (the app bar's blue is on screen) and to the first frame that shows
// the list (a row's teal icon is on screen), for a grade of 40 and of 1000 generated sentences.
// Each size starts twice per round: on an empty store (the first start imports every file) and
// on the store that start left (the boxes are read back and the import writes nothing).
//
// The window is read with XGetImage every 2 ms, so a figure is at most that much late. One
// unmeasured start per size warms the page cache first: "cold" is the process, not the disk.

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/linux/bench/figures.h"
#include "host/linux/bench/lirra_process.h"
#include "host/linux/bench/sentence_bundle.h"
#include "host/linux/bench/wait_until.h"
#include "host/linux/bench/x_window.h"

namespace lirra::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kRounds = 5;
constexpr Rgb kBarBlue = 0x2196F3;
constexpr Rgb kRowIconTeal = 0x009688;

struct StartFigures {
  double firstFrameMs = 0;
  double listMs = 0;
};

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Waits for `condition`, failing loudly when Lirra ends or a minute passes.
template <class Condition>
void require(LirraProcess& lirra, Condition condition, const char* what) {
  if (!waitUntil([&] { return condition() || !lirra.running(); }, 60s) || !lirra.running()) {
    throw std::runtime_error(std::string("lirra never showed ") + what);
  }
}

StartFigures start(XDisplay& display, const SentenceBundle& bundle, const fs::path& home) {
  LirraProcess lirra(bundle.executable(), home);
  StartFigures figures;
  std::optional<Window> window;
  require(
      lirra,
      [&] {
        if (!window) window = display.findWindow(lirra.pid());
        return window && display.anyPixel(*window, 600, 20, 16, 16, kBarBlue);
      },
      "its first frame");
  figures.firstFrameMs = millisecondsSince(lirra.started());
  require(lirra, [&] { return display.anyPixel(*window, 20, 60, 32, 660, kRowIconTeal); }, "its list");
  figures.listMs = millisecondsSince(lirra.started());
  waitForBoxToSettle(home, "listBox");
  const int status = lirra.terminate();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("lirra did not exit cleanly");
  return figures;
}

void benchmark(XDisplay& display, int sentences) {
  const SentenceBundle bundle(executableDirectory(), sentences);
  start(display, bundle, bundle.makeFolder("warm-up"));
  std::vector<double> firstFrame[2];
  std::vector<double> list[2];
  for (int round = 0; round < kRounds; ++round) {
    const fs::path home = bundle.makeFolder("home");
    for (int restart = 0; restart < 2; ++restart) {
      const StartFigures figures = start(display, bundle, home);
      firstFrame[restart].push_back(figures.firstFrameMs);
      list[restart].push_back(figures.listMs);
    }
  }
  const std::string grade = std::to_string(sentences) + " sentences";
  std::printf("lirra cold start, %s\n", grade.c_str());
  printFigure("empty store: spawn to first frame", firstFrame[0], "ms");
  printFigure("empty store: spawn to first frame showing the list", list[0], "ms");
  printFigure("store holds the grade: spawn to first frame", firstFrame[1], "ms");
  printFigure("store holds the grade: spawn to first frame showing the list", list[1], "ms");
}

}  // namespace
}  // namespace lirra::bench

int main() {
  if (std::getenv("DISPLAY") == nullptr) {
    std::printf("lirra cold start: skipped, it needs an X display (./dev bench provides one)\n");
    return 0;
  }
  try {
    lirra::bench::XDisplay display;
    for (int sentences : {40, 1000}) lirra::bench::benchmark(display, sentences);
  } catch (const std::exception& error) {
    std::printf("lirra cold start: %s\n", error.what());
  }
  return 0;
}

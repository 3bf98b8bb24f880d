// Cold start of the real `lirra` process, seen from the X display as a user sees it: from the
// spawn to the first frame (the app bar's blue is on screen) and to the first frame that shows
// the list (a row's teal icon is on screen), for a grade of 40 and of 1000 generated sentences.
// Each size starts twice per round: on an empty store (the first start imports every file) and
// on the store that start left (the boxes are read back and the import writes nothing). On a
// first start the box file's modification time, once it has settled, also tells when the import
// wrote its last record, with the list screen rebuilding after every file as it does for a user.
//
// The window is read with XGetImage every 2 ms, so a figure is at most that much late. One
// unmeasured start per size warms the page cache first: "cold" is the process, not the disk.
// With LIRRA_BENCH_BEFORE (./dev bench --before REF) another build's lirra starts in turn with
// this one's, and each figure is printed for both.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/linux/bench/figures.h"
#include "host/linux/bench/lirra_process.h"
#include "host/linux/bench/screen_landmarks.h"
#include "host/linux/bench/sentence_bundle.h"
#include "testing/wait_until.h"
#include "host/linux/bench/x_window.h"

namespace lirra::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::waitUntil;

constexpr int kRounds = 7;

struct StartFigures {
  double firstFrameMs = 0;
  double listMs = 0;
  // To the grade box's last write: on a first start, the import's end.
  double lastWriteMs = 0;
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
        if (!window) window = findWindow(display, lirra.pid());
        return window && anyPixel(display, *window, kAppBar, kAppBarBlue);
      },
      "its first frame");
  figures.firstFrameMs = millisecondsSince(lirra.started());
  require(lirra, [&] { return anyPixel(display, *window, kRowIcons, kRowIconTeal); }, "its list");
  figures.listMs = millisecondsSince(lirra.started());
  const auto lastWrite = waitForBoxToSettle(home, "listBox");
  figures.lastWriteMs = std::chrono::duration<double, std::milli>(lastWrite - lirra.startedOnFileClock()).count();
  if (lirra.terminate() != 0) throw std::runtime_error("lirra did not exit cleanly");
  return figures;
}

struct Series {
  Build build;
  int sentences;
  std::unique_ptr<SentenceBundle> bundle;
  // [0]: on an empty store, [1]: on the store the start before left.
  std::vector<double> firstFrame[2];
  std::vector<double> list[2];
  std::vector<double> firstFrameToList[2];
  std::vector<double> imported;
};

// The sizes (and the builds compared) take turns within each round, so that a change in the
// machine's load (it is shared) falls on all alike.
void run(XDisplay& display) {
  std::vector<Series> all;
  const std::vector<Build> builds = buildsToCompare();
  for (int sentences : {40, 1000}) {
    for (const Build& build : builds) {
      all.push_back({build, sentences, std::make_unique<SentenceBundle>(build.bin, sentences), {}, {}, {}, {}});
      start(display, *all.back().bundle, all.back().bundle->makeFolder("warm-up"));
    }
  }
  for (int round = 0; round < kRounds; ++round) {
    for (Series& series : all) {
      const fs::path home = series.bundle->makeFolder("home");
      for (int restart = 0; restart < 2; ++restart) {
        const StartFigures figures = start(display, *series.bundle, home);
        series.firstFrame[restart].push_back(figures.firstFrameMs);
        series.list[restart].push_back(figures.listMs);
        series.firstFrameToList[restart].push_back(figures.listMs - figures.firstFrameMs);
        if (restart == 0) series.imported.push_back(figures.lastWriteMs);
      }
    }
  }
  for (int sentences : {40, 1000}) {
    std::printf("lirra cold start, %d sentences (first start: empty store; next: the store it left)\n", sentences);
    auto print = [&](const std::string& label, auto samples) {
      for (const Series& series : all) {
        if (series.sentences == sentences) printFigure(label + suffixOf(series.build), samples(series), "ms");
      }
    };
    print("first start: spawn to first frame", [](const Series& s) { return s.firstFrame[0]; });
    print("first start: spawn to first frame showing the list", [](const Series& s) { return s.list[0]; });
    print("first start: first frame to the list", [](const Series& s) { return s.firstFrameToList[0]; });
    print("first start: spawn to the import's last write", [](const Series& s) { return s.imported; });
    print("next start: spawn to first frame", [](const Series& s) { return s.firstFrame[1]; });
    print("next start: spawn to first frame showing the list", [](const Series& s) { return s.list[1]; });
    print("next start: first frame to the list", [](const Series& s) { return s.firstFrameToList[1]; });
  }
  printMachineLoad();
}

}  // namespace
}  // namespace lirra::bench

int main() {
  if (std::getenv("DISPLAY") == nullptr) {
    std::printf("lirra cold start: skipped, it needs an X display (./dev bench provides one)\n");
    return 0;
  }
  try {
    lirra::bench::run(*lirra::bench::openDisplay());
  } catch (const std::exception& error) {
    std::printf("lirra cold start: %s\n", error.what());
  }
  return 0;
}

// CPU of the real `lirra` process (all its threads, user + system, from /proc/<pid>/stat) over
// fixed windows: while it idles on its list after the import, and while a drill runs. The drill is
// started as a user starts it, by a click on "Random play" through the X server (xdotool); it
// plays with SDL's dummy audio driver, which consumes the clips at the real pace, so the drill
// steps, the colour sweeps and the mixer all run as they would with a sound card.
//
// The kernel counts CPU time in clock ticks (10 ms here), so each window is 10 s long: a figure is
// exact to about 0.1 % of one core. With LIRRA_BENCH_BEFORE (./dev bench --before REF) another
// build's lirra is measured the same way first, and both are printed.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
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

constexpr auto kWindow = 10s;

struct CpuFigure {
  double percentOfOneCore = 0;
  double residentMiB = 0;
};

CpuFigure measure(LirraProcess& lirra) {
  const auto cpu0 = lirra.cpuTime();
  const auto wall0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(kWindow);
  const auto cpu1 = lirra.cpuTime();
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall0;
  if (!lirra.running()) throw std::runtime_error("lirra ended while it was measured");
  return {100.0 * (cpu1 - cpu0).count() / wall.count(), lirra.residentMiB()};
}

struct BuildFigures {
  CpuFigure idle;
  CpuFigure drill;
  bool stillDrilling = false;
};

BuildFigures measureBuild(XDisplay& display, const Build& build) {
  const SentenceBundle bundle(build.bin, 40);
  const fs::path home = bundle.makeFolder("home");
  LirraProcess lirra(bundle.executable(), home);
  std::optional<Window> window;
  if (!waitUntil(
          [&] {
            if (!window) window = findWindow(display, lirra.pid());
            return window && anyPixel(display, *window, kRowIcons, kRowIconTeal);
          },
          60s)) {
    throw std::runtime_error("lirra never showed its list");
  }
  waitForBoxToSettle(home, "listBox");
  BuildFigures figures;
  figures.idle = measure(lirra);

  click(*window, kRandomPlayX, kRandomPlayY);
  if (!waitUntil([&] { return display.pixel(*window, kDrillProbeX, kDrillProbeY) == kDrillBlack; }, 30s)) {
    throw std::runtime_error("the drill display never appeared after the click on \"Random play\"");
  }
  figures.drill = measure(lirra);
  figures.stillDrilling = display.pixel(*window, kDrillProbeX, kDrillProbeY) == kDrillBlack;
  return figures;
}

void run() {
  const auto displayOwner = openDisplay();
  XDisplay& display = *displayOwner;
  const std::vector<Build> builds = buildsToCompare();
  std::vector<BuildFigures> figures;
  for (const Build& build : builds) figures.push_back(measureBuild(display, build));

  std::printf("lirra CPU, 40 sentences, %lld s windows (all threads, user + system)\n",
              static_cast<long long>(kWindow.count()));
  for (std::size_t i = 0; i < builds.size(); ++i) {
    const std::string idle = "idle on the list after the import" + suffixOf(builds[i]);
    const std::string drill = "during a drill (clips, sweeps, mixer)" + suffixOf(builds[i]);
    std::printf("  %-58s %8.2f %% of one core, resident %.1f MiB\n", idle.c_str(), figures[i].idle.percentOfOneCore,
                figures[i].idle.residentMiB);
    std::printf("  %-58s %8.2f %% of one core, resident %.1f MiB%s\n", drill.c_str(), figures[i].drill.percentOfOneCore,
                figures[i].drill.residentMiB, figures[i].stillDrilling ? "" : " (the drill ended early!)");
  }
  printMachineLoad();
}

}  // namespace
}  // namespace lirra::bench

int main() {
  if (std::getenv("DISPLAY") == nullptr) {
    std::printf("lirra CPU: skipped, it needs an X display (./dev bench provides one)\n");
    return 0;
  }
  try {
    lirra::bench::run();
  } catch (const std::exception& error) {
    std::printf("lirra CPU: %s\n", error.what());
  }
  return 0;
}

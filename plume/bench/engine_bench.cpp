// The engine's figures on a real window: time to the first frame, CPU while one colour sweep
// animates, CPU while nothing changes (which must be 0), and resident memory. Runs the benchmark
// application (a five-second sweep, then stillness) through the engine as a host would and
// samples the process's CPU time from a side thread.
//
// Needs a display (./dev bench provides a virtual one); without one, SDL's offscreen driver is
// used, which measures everything but the upload to the X server.

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "plume/plume.h"

namespace {

using Clock = std::chrono::steady_clock;

double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// VmRSS or VmHWM from /proc/self/status, in MiB.
double memoryMiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
  }
  return -1;
}

// The share of one core the process used between two points in time.
struct CpuWindow {
  double percent = 0;
  double framesPerSecond = 0;
};

CpuWindow measureCpu(PlumeViewControllerRef controller, Clock::time_point from, Clock::time_point to) {
  std::this_thread::sleep_until(from);
  const double cpu0 = processCpuSeconds();
  const auto frames0 = PlumeViewControllerFramesShown(controller);
  const auto wall0 = Clock::now();
  std::this_thread::sleep_until(to);
  const double cpu1 = processCpuSeconds();
  const auto frames1 = PlumeViewControllerFramesShown(controller);
  const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
  return {100.0 * (cpu1 - cpu0) / wall, static_cast<double>(frames1 - frames0) / wall};
}

}  // namespace

int main() {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("SDL_VIDEODRIVER") == nullptr) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }
  const char* arguments[] = {"11"};
  PlumeEngineRef engine =
      PlumeEngineCreate("data/plume_assets", "data/icudtl.dat", "data/engine_bench_app.so", 1, arguments);
  if (engine == nullptr) return 1;
  PlumeViewControllerRef controller = PlumeViewControllerCreate(1280, 720, engine);
  if (controller == nullptr) {
    std::fputs("Failed to create view controller.\n", stderr);
    return 1;
  }

  struct Figures {
    double firstFrameMs = -1;
    CpuWindow sweep;
    CpuWindow idle;
    double rssMiB = 0;
    double peakMiB = 0;
  } figures;
  std::thread sampler([&] {
    figures.firstFrameMs = PlumeViewControllerWaitForFirstFrame(controller, 30000);
    const auto start = Clock::now();
    // The sweep runs for five seconds from the first frame; stillness follows.
    figures.sweep = measureCpu(controller, start + std::chrono::milliseconds(500), start + std::chrono::milliseconds(4500));
    figures.idle = measureCpu(controller, start + std::chrono::milliseconds(6000), start + std::chrono::milliseconds(9500));
    figures.rssMiB = memoryMiB("VmRSS");
    figures.peakMiB = memoryMiB("VmHWM");
  });
  const int result = PlumeViewControllerRunLoop(controller);
  sampler.join();
  PlumeViewControllerDestroy(controller);

  std::printf("engine, 1280x720 window, %s\n", std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "x11");
  std::printf("  %-40s %8.1f ms\n", "time to first frame", figures.firstFrameMs);
  std::printf("  %-40s %8.1f %% of one core (goal <= 15), %.1f frames/s\n", "CPU while one sweep animates",
              figures.sweep.percent, figures.sweep.framesPerSecond);
  std::printf("  %-40s %8.1f %% of one core (must be 0), %.1f frames/s\n", "CPU while idle", figures.idle.percent,
              figures.idle.framesPerSecond);
  std::printf("  %-40s %8.1f MiB (peak %.1f MiB)\n", "resident memory", figures.rssMiB, figures.peakMiB);
  return result;
}

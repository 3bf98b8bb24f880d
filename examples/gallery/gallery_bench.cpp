// The list screen at 1280 x 720 with 1000 sentence rows: the cost of a frame from nothing
// (build, layout and paint of the rows that show), of its raster, and of a scrolled frame, in
// CPU milliseconds of the UI thread.

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>

#include "examples/gallery/gallery.h"
#include "plume/raster/cairo_raster.h"
#include "plume/raster/png.h"
#include "testing/null_host.h"
#include "ui/list_row.h"
#include "ui/runtime.h"

namespace {

constexpr ui::Size kWindow{1280, 720};

plume::raster::CairoRaster& sharedRaster() {
  static plume::raster::CairoRaster instance(PLUME_FONTS_DIR);
  return instance;
}

// The list screen on a host that shows nothing, measuring with the raster's own shaper.
struct BenchHost : lirra::testing::NullHost {
  BenchHost() : NullHost(sharedRaster().shaper(), kWindow) {}
};

std::size_t rowsBuilt(ui::Node& root) {
  std::size_t n = 0;
  std::function<void(ui::Node&)> walk = [&](ui::Node& node) {
    if (node.widget().is<ui::ListRow>()) ++n;
    node.forEachChild(walk);
  };
  walk(root);
  return n;
}

// The UI thread's own CPU time: the machine may be shared, and wall time would count the others.
struct CpuClock {
  using duration = std::chrono::nanoseconds;
  static duration now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  }
};

double ms(CpuClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_ListScreenFirstFrame(benchmark::State& state) {
  gfx::Image pixels{1280, 720, std::vector<std::uint32_t>(static_cast<std::size_t>(kWindow.width * kWindow.height))};
  double build = 0, raster = 0;
  std::size_t rows = 0;
  for (auto _ : state) {
    BenchHost host;
    const auto t0 = CpuClock::now();
    auto view = ui::runApp(host, gallery::buildSentenceList(1000));
    host.loop().runUntilIdle();
    const auto t1 = CpuClock::now();
    sharedRaster().draw(host.frame().bytes(), 1, gfx::PixelBuffer::of(pixels), gfx::PixelRegion({0, 0, 1280, 720}),
                        gfx::colors::white);
    const auto t2 = CpuClock::now();
    build += ms(t1 - t0);
    raster += ms(t2 - t1);
    rows = rowsBuilt(*static_cast<ui::Runtime&>(*view).root());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["build_layout_paint_ms"] = build / n;
  state.counters["raster_ms"] = raster / n;
  state.counters["rows_built"] = static_cast<double>(rows);
}
BENCHMARK(BM_ListScreenFirstFrame)->Unit(benchmark::kMillisecond);

void BM_ListScreenScrolledFrame(benchmark::State& state) {
  BenchHost host;
  auto view = ui::runApp(host, gallery::buildSentenceList(1000));
  host.loop().runUntilIdle();
  gfx::Image pixels{1280, 720, std::vector<std::uint32_t>(static_cast<std::size_t>(kWindow.width * kWindow.height))};
  double frame = 0, raster = 0;
  float direction = 1;
  int step = 0;
  for (auto _ : state) {
    if (++step % 100 == 0) direction = -direction;  // wander back and forth within the list
    const auto t0 = CpuClock::now();
    view->handle(ui::PointerEvent{.phase = ui::PointerPhase::Wheel, .position = {640, 400}, .scroll = {0, 100 * direction}});
    host.loop().runUntilIdle();
    const auto t1 = CpuClock::now();
    sharedRaster().draw(host.frame().bytes(), 1, gfx::PixelBuffer::of(pixels), gfx::PixelRegion({0, 0, 1280, 720}),
                        gfx::colors::white);
    const auto t2 = CpuClock::now();
    frame += ms(t1 - t0);
    raster += ms(t2 - t1);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["build_layout_paint_ms"] = frame / n;
  state.counters["raster_ms"] = raster / n;
}
BENCHMARK(BM_ListScreenScrolledFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

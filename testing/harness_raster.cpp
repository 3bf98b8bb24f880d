// The widget-test harness's rasteriser on the engine's raster of the platform (Cairo natively,
// Direct2D in the Windows build) and the bundle's fonts: the one place where the toolkit's tests
// and the engine's drawing meet.

#include "ui/testing/harness.h"

#if defined(_WIN32)
#include "plume/windows/d2d_raster.h"
#include "plume/windows/png.h"
#else
#include "plume/raster/cairo_raster.h"
#include "plume/raster/png.h"
#endif

// Fontconfig keeps parser and cache allocations of the configuration it builds until the
// process ends, without a pointer the leak checker can see; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace ui::testing {

namespace {

#if defined(_WIN32)
namespace platform = plume::windows;
using PlatformRaster = plume::windows::D2DRaster;
#else
namespace platform = plume::raster;
using PlatformRaster = plume::raster::CairoRaster;
#endif

class PlatformRasteriser final : public Rasteriser {
 public:
  gfx::Raster& raster() override { return raster_; }
  void writePng(const Image& image, const std::filesystem::path& path) override { platform::writePng(image, path); }
  Image readPng(const std::filesystem::path& path) override { return platform::readPng(path); }

 private:
  PlatformRaster raster_{PLUME_FONTS_DIR};
};

}  // namespace

Rasteriser& harnessRasteriser() {
  static PlatformRasteriser instance;
  return instance;
}

}  // namespace ui::testing

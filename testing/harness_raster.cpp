// The widget-test harness's rasteriser on the engine's Cairo raster and the bundle's fonts: the
// one place where the toolkit's tests and the engine's drawing meet.

#include "plume/raster/raster.h"
#include "ui/testing/harness.h"

// Fontconfig keeps parser and cache allocations of the configuration it builds until the
// process ends, without a pointer the leak checker can see; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace ui::testing {

namespace {

Image toImage(plume::raster::Image image) {
  return Image{image.width, image.height, std::move(image.pixels)};
}

class CairoRasteriser final : public Rasteriser {
 public:
  CairoRasteriser() : raster_(PLUME_FONTS_DIR) {}

  TextShaper& shaper() override { return raster_.shaper(); }

  Image draw(std::span<const std::uint8_t> displayList, float scale, int width, int height,
             Color background) override {
    return toImage(raster_.draw(displayList, scale, width, height, background));
  }

  void writePng(const Image& image, const std::filesystem::path& path) override {
    plume::raster::writePng(plume::raster::Image{image.width, image.height, image.pixels}, path);
  }

  Image readPng(const std::filesystem::path& path) override { return toImage(plume::raster::readPng(path)); }

 private:
  plume::raster::Raster raster_;
};

}  // namespace

Rasteriser& harnessRasteriser() {
  static CairoRasteriser instance;
  return instance;
}

}  // namespace ui::testing

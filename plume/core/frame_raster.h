#pragma once
// What a view session needs of a backend's raster: draw a display list into a pixel buffer,
// shape text with the same fonts, reload them. Both rasters (Cairo on Linux, Direct2D on Windows)
// offer exactly this; FrameRasterOf adapts either.

#include <cstdint>
#include <filesystem>
#include <span>

#include "gfx/color.h"
#include "gfx/text_shaper.h"

namespace plume {

class FrameRaster {
 public:
  virtual ~FrameRaster() = default;
  // Premultiplied ARGB32 pixels, rows `stride` bytes apart, cleared to `background` first.
  // Throws on a malformed list or a failed draw.
  virtual void draw(std::span<const std::uint8_t> displayList, float scale, std::uint8_t* pixels, int width,
                    int height, int stride, gfx::Color background) = 0;
  virtual gfx::TextShaper& shaper() = 0;
  virtual void reloadFonts() = 0;
};

template <class Raster>
class FrameRasterOf final : public FrameRaster {
 public:
  explicit FrameRasterOf(const std::filesystem::path& fontsDir) : raster_(fontsDir) {}
  void draw(std::span<const std::uint8_t> displayList, float scale, std::uint8_t* pixels, int width, int height,
            int stride, gfx::Color background) override {
    raster_.draw(displayList, scale, pixels, width, height, stride, background);
  }
  gfx::TextShaper& shaper() override { return raster_.shaper(); }
  void reloadFonts() override { raster_.reloadFonts(); }

 private:
  Raster raster_;
};

}  // namespace plume

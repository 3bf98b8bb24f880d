#pragma once
// CairoRaster: the Linux raster (gfx/raster.h). It draws display lists with Cairo and shapes text
// with Pango, both from one set of fonts loaded from a directory (the bundle's
// data/plume_assets/fonts/), never from the system's font configuration, so every machine draws
// the same glyphs.
//
// A region is drawn one rectangle at a time, each on a surface of its own a little bigger than
// the rectangle, the drawing shifted by whole pixels, and then copied into place: no clip takes
// part and the surface's edge lies outside the rectangle, so Cairo rasterises every pixel kept
// exactly as in a draw of the whole frame. (Along a clip or a surface edge, Cairo's polygon
// cutting makes the pixels of a turned, rounded shape come out a little different.)
//
// Pango and the font map are not shared across threads: one thread at a time.

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "gfx/raster.h"

namespace plume::raster {

class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CairoRaster final : public gfx::Raster {
 public:
  // Loads every font file in `fontsDir`. Throws FontError when the directory holds no usable
  // font. Costs tens of milliseconds (the first frame pays for glyph caches as well).
  explicit CairoRaster(const std::filesystem::path& fontsDir);
  ~CairoRaster() override;
  CairoRaster(const CairoRaster&) = delete;
  CairoRaster& operator=(const CairoRaster&) = delete;

  gfx::TextShaper& shaper() override;
  void reloadFonts() override;
  void draw(std::span<const std::uint8_t> displayList, float scale, const gfx::PixelBuffer& target,
            const gfx::PixelRegion& region, gfx::Color background) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plume::raster

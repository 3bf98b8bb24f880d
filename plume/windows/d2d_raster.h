#pragma once
// D2DRaster: the Windows raster (gfx/raster.h). It draws display lists with Direct2D and shapes
// text with DirectWrite, both from one set of fonts loaded from a directory (the bundle's
// data/plume_assets/fonts/), never from the system's, so every machine draws the same glyphs;
// the drawing semantics are the Linux raster's.
//
// Drawing happens offscreen (a render target on a DIB section): a Direct2D target on a window
// never reaches the screen under Wine. Rounded clips are drawn through an offscreen layer
// masked by the clip's shape, and gradient colours are computed here (a bitmap for a gradient
// fill, a ramp brush for a text sweep), so that both look the same on every Direct2D (Wine's
// ignores layer masks, cannot turn bitmap brushes and leaves translucent gradient colours
// unpremultiplied).
//
// A region is drawn one rectangle at a time, each with the render target bound to just that
// part of the DIB section (and a margin around it, not copied out): the target is then about the
// rectangle's size, so what Direct2D clears, draws and (under Wine) reads back from its device
// grows with what changed, not with the window. Shifting the drawing by whole device pixels
// leaves it pixel for pixel as it is in a draw of the whole frame.
//
// One raster is used from one thread at a time; it needs no COM apartment.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "gfx/raster.h"
#include "plume/windows/fonts.h"

namespace plume::windows {

class D2DRaster final : public gfx::Raster {
 public:
  // Loads every font file in `fontsDir`. Throws FontError when the directory holds no usable
  // font (or Direct2D cannot be had, with the reason).
  explicit D2DRaster(const std::filesystem::path& fontsDir);
  ~D2DRaster() override;
  D2DRaster(const D2DRaster&) = delete;
  D2DRaster& operator=(const D2DRaster&) = delete;

  gfx::TextShaper& shaper() override;
  void reloadFonts() override;
  // Starts the render target's device and draws a text once: under Wine that costs a second or
  // more, which the first frame would pay otherwise. Uses neither the shaper nor anything a
  // draw uses but the device, so the UI thread may shape text meanwhile.
  void prepare() override;
  void draw(std::span<const std::uint8_t> displayList, float scale, const gfx::PixelBuffer& target,
            const gfx::PixelRegion& region, gfx::Color background) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plume::windows

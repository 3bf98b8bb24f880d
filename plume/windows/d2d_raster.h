#pragma once
// Raster: draws display lists into pixel buffers with Direct2D, and shapes text with
// DirectWrite, both from one set of fonts loaded from a directory (the bundle's
// data/plume_assets/fonts/), never from the system's, so every machine draws the same glyphs.
// The Windows counterpart of the Linux raster, with the same drawing semantics and interface.
//
// Pixels are premultiplied ARGB32: one uint32 per pixel, 0xAARRGGBB, rows `stride` bytes
// apart, what a 32-bit top-down DIB section holds and GDI presents.
//
// Drawing happens offscreen (a render target on a DIB section): a Direct2D target on a window
// never reaches the screen under Wine. Rounded clips are drawn through an offscreen layer
// masked by the clip's shape, and gradient colours are computed here (a bitmap for a gradient
// fill, a ramp brush for a text sweep), so that both look the same on every Direct2D (Wine's
// ignores layer masks, cannot turn bitmap brushes and leaves translucent gradient colours
// unpremultiplied).
//
// One Raster is used from one thread at a time (the UI thread); it needs no COM apartment.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "gfx/color.h"
#include "gfx/text_shaper.h"
#include "plume/windows/fonts.h"

namespace plume::windows {

// An owned pixel buffer, tightly packed (stride = width * 4).
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // premultiplied 0xAARRGGBB, row by row

  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

class Raster {
 public:
  // Loads every font file in `fontsDir`. Throws FontError when the directory holds no usable
  // font (or Direct2D cannot be had, with the reason).
  explicit Raster(const std::filesystem::path& fontsDir);
  ~Raster();
  Raster(const Raster&) = delete;
  Raster& operator=(const Raster&) = delete;

  gfx::TextShaper& shaper();

  // Clears the buffer to `background` and draws the display list scaled by `scale` device pixels
  // per logical pixel. Throws gfx::DecodeError on a malformed list, and std::runtime_error when
  // Direct2D fails to draw (the next call starts on a new target), leaving the buffer in an
  // unspecified state.
  void draw(std::span<const std::uint8_t> displayList, float scale, std::uint8_t* pixels, int width, int height,
            int stride, gfx::Color background = gfx::colors::transparent);

  // Draws into a new image of width x height device pixels.
  Image draw(std::span<const std::uint8_t> displayList, float scale, int width, int height,
             gfx::Color background = gfx::colors::transparent);

  // Reloads the fonts from the directory (for a host told that fonts changed).
  void reloadFonts();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plume::windows

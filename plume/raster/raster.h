#pragma once
// Raster: draws display lists into pixel buffers with Cairo, and shapes text with Pango, both
// from one set of fonts loaded from a directory (the bundle's data/plume_assets/fonts/), never
// from the system's font configuration, so every machine draws the same glyphs.
//
// Pixels are premultiplied ARGB32: one native-endian uint32 per pixel, 0xAARRGGBB, rows
// `stride` bytes apart, exactly what a Cairo image surface of CAIRO_FORMAT_ARGB32 holds and what
// an SDL surface of SDL_PIXELFORMAT_ARGB8888 takes.
//
// One Raster is used from one thread at a time (the UI thread): Pango and the font map are not
// shared across threads. The shaper it hands out measures exactly what draw() renders.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "gfx/color.h"
#include "gfx/text_shaper.h"

namespace plume::raster {

class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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
  // font. Costs tens of milliseconds (the first frame pays for glyph caches as well).
  explicit Raster(const std::filesystem::path& fontsDir);
  ~Raster();
  Raster(const Raster&) = delete;
  Raster& operator=(const Raster&) = delete;

  gfx::TextShaper& shaper();

  // Clears the buffer to `background` and draws the display list scaled by `scale` device pixels
  // per logical pixel. Throws gfx::DecodeError on a malformed list, leaving the buffer in
  // an unspecified state.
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

// PNG files of images (for screenshots and golden tests). writePng throws std::runtime_error
// when the file cannot be written; readPng returns an empty image when the file is missing or
// not a PNG.
void writePng(const Image& image, const std::filesystem::path& path);
Image readPng(const std::filesystem::path& path);

}  // namespace plume::raster

#pragma once
// Raster: what draws display lists into pixels, on every platform (Cairo on Linux, Direct2D on
// Windows), with the text shaper that measures exactly what it draws. The engine's view session,
// the widget-test harness and the benchmarks hold a raster through this interface only.
//
// Pixels are premultiplied ARGB32: one native-endian uint32 per pixel, 0xAARRGGBB, rows `stride`
// bytes apart (what a Cairo image surface holds, what an SDL surface of ARGB8888 takes and what a
// top-down 32-bit DIB section holds).
//
// A frame costs what changed: draw() repaints a region only, over the pixels the buffer holds
// from the frame before. Every pixel inside the region ends as a draw of the whole list would
// leave it; no pixel outside it is touched.
//
// One raster is used from one thread at a time; the shaper it hands out is used on that thread.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "gfx/color.h"
#include "gfx/display_list.h"
#include "gfx/region.h"
#include "gfx/text_shaper.h"

namespace gfx {

// An owned pixel buffer, tightly packed (stride = width * 4).
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // premultiplied 0xAARRGGBB, row by row

  // `width` x `height` transparent pixels (none for a size that is not positive). Every page of
  // the pixels is touched, so drawing into it later faults nothing in.
  static Image blank(int width, int height) {
    if (width <= 0 || height <= 0) return {std::max(width, 0), std::max(height, 0), {}};
    return {width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  }

  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Pixels someone else owns.
struct PixelBuffer {
  std::uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes from one row to the next

  static PixelBuffer of(Image& image) {
    return {reinterpret_cast<std::uint8_t*>(image.pixels.data()), image.width, image.height, image.width * 4};
  }
};

class Raster {
 public:
  virtual ~Raster() = default;

  virtual TextShaper& shaper() = 0;

  // Reloads the fonts (for a host told that fonts changed).
  virtual void reloadFonts() = 0;

  // Starts what the first draw would otherwise pay for (a graphics device), so that it overlaps
  // other work instead of delaying the first frame. Optional; the first draw does it otherwise.
  virtual void prepare() {}

  // Sets every pixel of `target` inside `region` to `background` and draws the display list over
  // them at `scale` device pixels per logical pixel; pixels outside the region keep what they
  // held. The region lies inside the target; an empty one draws nothing. Throws DecodeError on
  // a malformed list and std::runtime_error when the backend fails to draw (a lost graphics
  // device: the next call starts on a new one); the pixels inside the region are then
  // unspecified.
  virtual void draw(std::span<const std::uint8_t> displayList, float scale, const PixelBuffer& target,
                    const PixelRegion& region, Color background) = 0;

  // The whole list into a new image of `width` x `height` device pixels.
  Image drawImage(std::span<const std::uint8_t> displayList, float scale, int width, int height,
                  Color background = colors::transparent);
};

// Whether drawing `op`, under `toDevice` (its coordinates to device pixels), changes no pixel of
// `target` (device pixels): it lies wholly outside. A raster skips such an operation, which
// would cost it nearly as much where it draws nothing as where it draws (a region's rectangle
// leaves most of a frame's operations outside). Save, Restore, Transform and Clip are never
// skipped: they change the state what follows is drawn in. `shaper` places texts.
bool missesTarget(const DisplayOp& op, const op::Transform& toDevice, const Rect& target, TextShaper& shaper);

}  // namespace gfx

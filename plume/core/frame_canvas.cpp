/*
 * Draws each frame over the last on a kept canvas and publishes the region drawn; whether the old
 * pixels can be trusted and fit decides between a partial and a whole redraw.
 */
#include "plume/core/frame_canvas.h"

namespace plume {

void FrameCanvas::reserve(int width, int height) {
  if (width <= 0 || height <= 0) return;
  pixels_ = gfx::Image::blank(width, height);
  mailbox_.reserve(width, height);
}

bool FrameCanvas::draw(gfx::Raster& raster, std::span<const std::uint8_t> displayList, const gfx::Damage& damage,
                       int width, int height, float scale, gfx::Color background) {
  const bool fits = trusted_ && pixels_.width == width && pixels_.height == height && scale_ == scale;
  const gfx::PixelRegion region = gfx::devicePixels(fits ? damage : gfx::Damage::everything(), scale, width, height);
  if (region.empty()) return false;
  if (pixels_.width != width || pixels_.height != height) {
    pixels_ = gfx::Image::blank(width, height);
  }
  // Cleared before drawing so that a throw from the raster leaves it false and the next frame is
  // drawn whole.
  trusted_ = false;
  raster.draw(displayList, scale, gfx::PixelBuffer::of(pixels_), region, background);
  trusted_ = true;
  scale_ = scale;
  return mailbox_.publish(pixels_, region);
}

}  // namespace plume

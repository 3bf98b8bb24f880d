/*
 * Draws a whole list into a fresh image through the backend's draw(), and tells from an
 * operation's painted bounds whether it can be skipped for a target rectangle.
 */
#include "gfx/raster.h"

#include <algorithm>

namespace gfx {

Image Raster::drawImage(std::span<const std::uint8_t> displayList, float scale, int width, int height,
                        Color background) {
  Image image = Image::blank(width, height);
  draw(displayList, scale, PixelBuffer::of(image), PixelRegion(PixelRect{0, 0, width, height}), background);
  return image;
}

bool missesTarget(const DisplayOp& op, const op::Transform& toDevice, const Rect& target, TextShaper& shaper) {
  if (std::holds_alternative<op::Save>(op) || std::holds_alternative<op::Restore>(op) ||
      std::holds_alternative<op::Transform>(op) || std::holds_alternative<op::Clip>(op)) {
    return false;
  }
  const auto* text = std::get_if<op::Text>(&op);
  // Only a text needs the shaper, for its ink box; the other operations pass an empty one.
  const Rect area = paintedArea(op, text != nullptr ? shaper.measure(text->block).ink : Rect{});
  // Written as negated comparisons so that a NaN extent also counts as painting nothing.
  if (!(area.width > 0) || !(area.height > 0)) return true;
  // A pixel of margin: antialiasing may reach into the pixel beyond an edge on a pixel boundary.
  return !transformedBounds(toDevice, area).inflated(1).intersects(target);
}

}  // namespace gfx

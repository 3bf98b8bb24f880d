#include "gfx/raster.h"

#include <algorithm>

namespace gfx {

Image Raster::drawImage(std::span<const std::uint8_t> displayList, float scale, int width, int height,
                        Color background) {
  Image image{width, height,
              std::vector<std::uint32_t>(static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0))};
  draw(displayList, scale, PixelBuffer::of(image), PixelRegion(PixelRect{0, 0, width, height}), background);
  return image;
}

}  // namespace gfx

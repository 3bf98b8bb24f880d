/*
 * Blends two colours channel by channel, alpha included, rounding each result to the nearest
 * integer.
 */
#include "gfx/color.h"

#include <cmath>

namespace gfx {

Color Color::lerp(Color a, Color b, float t) {
  // The subtraction is done in float because a falling channel would wrap in uint32: 255 to 0 at t
  // = 0.5 gives 127.5, rounded to 128.
  auto mix = [t](std::uint32_t x, std::uint32_t y) {
    return static_cast<std::uint32_t>(std::lround(static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * t));
  };
  return {mix(a.alpha(), b.alpha()) << 24 | mix(a.red(), b.red()) << 16 | mix(a.green(), b.green()) << 8 |
          mix(a.blue(), b.blue())};
}

}  // namespace gfx

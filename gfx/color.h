/*
 * Keeps a colour in one 32-bit integer and takes the channels out by shifting, so a Color copies
 * and compares as a plain number. The accessors are constexpr and the palette is made of
 * compile-time constants; lerp alone is defined in gfx/color.cpp.
 */
#pragma once
// Colours as non-premultiplied 0xAARRGGBB, and the Material palette by value.

#include <cstdint>

namespace gfx {

struct Color {
  std::uint32_t argb = 0xFF000000;

  constexpr std::uint8_t alpha() const { return argb >> 24; }
  constexpr std::uint8_t red() const { return (argb >> 16) & 0xFF; }
  constexpr std::uint8_t green() const { return (argb >> 8) & 0xFF; }
  constexpr std::uint8_t blue() const { return argb & 0xFF; }
  // Replaces the alpha and does not scale it: black54.withAlpha(255) is opaque black. The cast
  // comes before the shift because a promoted int could not hold 255 << 24.
  constexpr Color withAlpha(std::uint8_t a) const { return {(argb & 0x00FFFFFFu) | (std::uint32_t(a) << 24)}; }
  // Linear interpolation per channel, t in [0, 1].
  static Color lerp(Color a, Color b, float t);

  friend constexpr bool operator==(Color, Color) = default;
};

namespace colors {
inline constexpr Color transparent{0x00000000};
inline constexpr Color black{0xFF000000};
inline constexpr Color white{0xFFFFFFFF};
// The number in these names is the opacity in percent: 0xDD is 221, and 221 / 255 is about 0.87.
inline constexpr Color black87{0xDD000000};
inline constexpr Color black54{0x8A000000};
inline constexpr Color black12{0x1F000000};
inline constexpr Color white70{0xB3FFFFFF};
// Material primaries (the 500 shade of each swatch).
inline constexpr Color red{0xFFF44336};
inline constexpr Color pink{0xFFE91E63};
inline constexpr Color purple{0xFF9C27B0};
inline constexpr Color indigo{0xFF3F51B5};
inline constexpr Color blue{0xFF2196F3};
inline constexpr Color cyan{0xFF00BCD4};
inline constexpr Color teal{0xFF009688};
inline constexpr Color green{0xFF4CAF50};
inline constexpr Color amber{0xFFFFC107};
inline constexpr Color orange{0xFFFF9800};
inline constexpr Color brown{0xFF795548};
inline constexpr Color grey{0xFF9E9E9E};
inline constexpr Color blueGrey{0xFF607D8B};
}  // namespace colors

}  // namespace gfx

#pragma once
// A text block: a text with everything that decides how it is broken into lines and placed. The
// toolkit measures a block through TextShaper and the raster later draws the very same block, so
// layout and pixels agree. All values are logical pixels.

#include <cstdint>
#include <string>

#include "gfx/byte_codec.h"

namespace gfx {

enum class FontFamily : std::uint8_t {
  Text,   // the interface font, falling back per character to a CJK font
  Icons,  // the Material Icons font: an icon is its code point written as text
};

enum class TextAlign : std::uint8_t { Start, Center, End };

struct FontSpec {
  FontFamily family = FontFamily::Text;
  float size = 14;             // em size in logical pixels
  std::uint16_t weight = 400;  // CSS weights: 400 regular, 700 bold
  bool italic = false;

  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

struct TextBlock {
  std::string text;
  FontSpec font;
  // Lines wrap at this width; zero, negative or infinite means one line per paragraph.
  float maxWidth = 0;
  // Zero: no limit. Otherwise text beyond the last allowed line is cut and ends in an ellipsis.
  std::uint16_t maxLines = 0;
  // Alignment of each line inside maxWidth (or inside the widest line when unbounded).
  TextAlign align = TextAlign::Start;

  friend bool operator==(const TextBlock&, const TextBlock&) = default;
};

// The block's encoding, shared by display lists and shaping messages: the text, then family (u8),
// size (f32), weight (u16), italic (u8), max width (f32), max lines (u16), alignment (u8).
void writeTextBlock(ByteWriter& out, const TextBlock& block);
// Throws DecodeError on truncated bytes or an unknown family or alignment.
TextBlock readTextBlock(ByteReader& in);

}  // namespace gfx

/*
 * Writes a text block as bytes and reads it back, field by field in the same order and widths.
 */
#include "gfx/text_block.h"

namespace gfx {

void writeTextBlock(ByteWriter& out, const TextBlock& block) {
  out.putString(block.text);
  out.put(static_cast<std::uint8_t>(block.font.family));
  out.put(block.font.size);
  out.put(block.font.weight);
  out.put(static_cast<std::uint8_t>(block.font.italic ? 1 : 0));
  out.put(block.maxWidth);
  out.put(block.maxLines);
  out.put(static_cast<std::uint8_t>(block.align));
}

TextBlock readTextBlock(ByteReader& in) {
  TextBlock block;
  block.text = in.getString();
  // Icons, and End below, are the last values of their enums; a value added after them needs the
  // bound here moved.
  block.font.family = in.getEnum(FontFamily::Icons);
  block.font.size = in.get<float>();
  block.font.weight = in.get<std::uint16_t>();
  block.font.italic = in.get<std::uint8_t>() != 0;
  block.maxWidth = in.get<float>();
  block.maxLines = in.get<std::uint16_t>();
  block.align = in.getEnum(TextAlign::End);
  return block;
}

}  // namespace gfx

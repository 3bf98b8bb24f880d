#pragma once
// Text and icons.

#include <cstdint>
#include <memory>
#include <string>

#include "ui/drawing.h"
#include "ui/component.h"

namespace ui {

struct TextStyle {
  float size = 14;
  std::uint16_t weight = 400;  // 700: bold
  Color color = colors::black87;
  bool italic = false;

  FontSpec font(float textScale = 1) const { return {FontFamily::Text, size * textScale, weight, italic}; }
};

// A run of text that wraps at the width allowed (when softWrap) and may be cut to maxLines.
struct Text {
  std::string text;
  TextStyle style;
  // Multiplies the style's size: the user's or a highlighted row's larger text.
  float textScale = 1;
  TextAlign align = TextAlign::Start;
  std::uint16_t maxLines = 0;
  bool softWrap = true;
  Key key;
  static std::unique_ptr<Node> createNode();
};

// A glyph of the Material Icons font, by code point.
struct IconData {
  char32_t codepoint = 0;
  friend bool operator==(IconData, IconData) = default;
};

// An icon in a square of `size` logical pixels.
struct Icon {
  IconData icon;
  float size = 24;
  Color color = colors::black54;
  Key key;
  static std::unique_ptr<Node> createNode();
};

// UTF-8 of a code point (for an icon written as text).
std::string utf8(char32_t codepoint);

}  // namespace ui

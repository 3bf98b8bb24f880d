#pragma once
// ColorSweepText: the listed colours sweep across the text once, left to right, one second per
// user-perceived character (see op::Text for the drawing). The sweep belongs to the text: a
// rebuild with a different text starts a new sweep, one with the same text lets the running
// sweep go on (new colours or style restyle it without restarting). After the sweep the text
// stays in the first colour.

#include <memory>
#include <string>
#include <vector>

#include "ui/text.h"

namespace ui {

struct ColorSweepText {
  std::string text;
  TextStyle style;
  std::vector<Color> colors;
  TextAlign align = TextAlign::Start;
  Key key;
  static std::unique_ptr<Node> createNode();
};

}  // namespace ui

#pragma once
// InkWell: a tappable area that shows it is under the pointer (a faint overlay) and pressed (a
// darker one), the Material response of buttons, rows and menu entries.

#include <functional>
#include <memory>

#include "ui/drawing.h"
#include "ui/component.h"

namespace ui {

struct InkWell {
  std::function<void()> onTap;
  std::function<void()> onLongPress;
  float radius = 0;
  Color overlay = colors::black;  // the overlay's hue; its strength comes from the state
  Widget child;
  Key key;
  static std::unique_ptr<Node> createNode();
};

}  // namespace ui

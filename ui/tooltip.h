#pragma once
// Tooltip: a short label shown near its child after the pointer rests on it for a moment, or
// after a long-press (then for a few seconds). It is drawn above everything else. A press on the
// child hides it until the pointer has left the child; and since hover follows the frames, a
// menu or a dialog that comes up over the child under a resting pointer hides it too. The key
// that does the same as the child, when there is one, stands after the message in a fainter
// colour, as a menu shows its accelerators: the message itself stays as given.

#include <chrono>
#include <memory>
#include <string>

#include "ui/component.h"

namespace ui {

struct Tooltip {
  static constexpr std::chrono::milliseconds kHoverDelay{500};
  static constexpr std::chrono::milliseconds kLongPressShow{1500};

  std::string message;
  // A key label (ui/shortcuts.h, keyLabel), or empty.
  std::string shortcut;
  Widget child;
  Key key;
  static std::unique_ptr<Node> createNode();
};

}  // namespace ui

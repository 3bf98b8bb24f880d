#pragma once
// Dismissible: a row that can be swiped away sideways. While dragged it slides over a
// background; released past the threshold (a share of its width) or flung fast, it slides out
// and reports the dismissal; released short of it, it springs back. The key is required: it
// ties the gesture to the item, not to the row's position.

#include <functional>
#include <memory>

#include "ui/component.h"

namespace ui {

enum class DismissDirection : std::uint8_t { StartToEnd, EndToStart };

struct Dismissible {
  static constexpr float kFlingVelocity = 700;  // logical pixels per second

  Key key;
  Widget background;
  Widget child;
  float threshold = 0.4f;
  std::function<void(DismissDirection)> onDismissed;
  static std::unique_ptr<Node> createNode();
};

}  // namespace ui

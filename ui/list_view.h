#pragma once
// ListView: a vertically scrolling list that builds only the rows it shows. Rows are built on
// demand while laying out; a row scrolled out of view is dropped (with its state) and built
// again when it comes back. The wheel and a vertical drag scroll it; a released drag flings.
// The scroll position lives as long as the list's node.

#include <functional>
#include <memory>

#include "ui/component.h"

namespace ui {

struct ListView {
  int itemCount = 0;
  std::function<Widget(BuildContext&, int)> itemBuilder;
  EdgeInsets padding;
  Key key;
  static std::unique_ptr<Node> createNode();
};

}  // namespace ui

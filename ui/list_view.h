#pragma once
// ListView: a vertically scrolling list that builds only the rows it shows. Rows are built on
// demand while laying out; a row scrolled out of view is dropped (with its state) and built
// again when it comes back. The wheel and a vertical drag scroll it; a released drag flings.
// The scroll position lives as long as the list's node.
//
// A list may have a highlighted row, which its rows draw themselves: the list scrolls it into
// view whenever it changes. Given `onHighlight`, the list is also a focus target: while it has
// the focus (or `autofocus` gives it), Up, Down, Page Up, Page Down, Home and End move the
// highlight, through onHighlight, and scroll it into view.

#include <functional>
#include <memory>
#include <vector>

#include "ui/component.h"
#include "ui/shortcuts.h"

namespace ui {

struct ListView {
  int itemCount = 0;
  std::function<Widget(BuildContext&, int)> itemBuilder;
  // Room around the rows. A row brought into view lands inside it: the padding is where the
  // list lies under something else (a floating button over its foot).
  EdgeInsets padding;
  // The highlighted row, -1 for none.
  int highlighted = -1;
  // Where the keys move the highlight to; the list takes no keys without it.
  std::function<void(int)> onHighlight;
  bool autofocus = false;
  Key key;
  static std::unique_ptr<Node> createNode();

  // The keys that move the highlight.
  static const std::vector<KeyCombination>& highlightKeys();
};

}  // namespace ui

#pragma once
// Layout vocabulary: constraints passed down the tree, insets and alignments.

#include <algorithm>

#include "ui/drawing.h"

namespace ui {

struct EdgeInsets {
  float left = 0, top = 0, right = 0, bottom = 0;

  static constexpr EdgeInsets all(float v) { return {v, v, v, v}; }
  static constexpr EdgeInsets symmetric(float horizontal, float vertical) {
    return {horizontal, vertical, horizontal, vertical};
  }
  float horizontal() const { return left + right; }
  float vertical() const { return top + bottom; }
};

// The box a parent allows a child: the child picks a size within [min, max] on each axis.
struct Constraints {
  float minWidth = 0, maxWidth = kInfinity, minHeight = 0, maxHeight = kInfinity;

  static Constraints tight(Size s) { return {s.width, s.width, s.height, s.height}; }
  static Constraints loose(Size s) { return {0, s.width, 0, s.height}; }

  Size constrain(Size s) const {
    return {std::clamp(s.width, minWidth, maxWidth), std::clamp(s.height, minHeight, maxHeight)};
  }
  Size biggest() const { return constrain({kInfinity, kInfinity}); }
  Size smallest() const { return {minWidth, minHeight}; }
  Constraints loosen() const { return {0, maxWidth, 0, maxHeight}; }
  Constraints deflate(const EdgeInsets& e) const {
    auto sub = [](float v, float d) { return std::max(0.0f, v - d); };
    return {sub(minWidth, e.horizontal()), sub(maxWidth, e.horizontal()), sub(minHeight, e.vertical()),
            sub(maxHeight, e.vertical())};
  }
  bool hasBoundedWidth() const { return maxWidth < kInfinity; }
  bool hasBoundedHeight() const { return maxHeight < kInfinity; }
};

// Where a child sits inside a larger parent: -1 start, 0 centre, 1 end, on each axis.
struct Alignment {
  float x = 0, y = 0;

  Point place(Size child, Size parent) const {
    return {(parent.width - child.width) * (x + 1) / 2, (parent.height - child.height) * (y + 1) / 2};
  }
  static constexpr Alignment topLeft() { return {-1, -1}; }
  static constexpr Alignment center() { return {0, 0}; }
  static constexpr Alignment centerLeft() { return {-1, 0}; }
  static constexpr Alignment centerRight() { return {1, 0}; }
  static constexpr Alignment topRight() { return {1, -1}; }
  static constexpr Alignment bottomLeft() { return {-1, 1}; }
  static constexpr Alignment bottomRight() { return {1, 1}; }
};

}  // namespace ui

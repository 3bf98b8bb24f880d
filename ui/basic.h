#pragma once
// Layout and decoration primitives.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/drawing.h"
#include "ui/component.h"

namespace ui {

// A box of a fixed width and/or height (the child gets exactly that); without a child and
// without sizes it is as small as allowed.
struct SizedBox {
  std::optional<float> width;
  std::optional<float> height;
  Widget child;
  static std::unique_ptr<Node> createNode();
};

struct Padding {
  EdgeInsets padding;
  Widget child;
  static std::unique_ptr<Node> createNode();
};

// Places the child, loosely constrained, inside all the space allowed.
struct Align {
  Alignment alignment;
  Widget child;
  static std::unique_ptr<Node> createNode();
};

struct Center {
  Widget child;
  Widget build(BuildContext&) const { return Align{.alignment = Alignment::center(), .child = child}; }
};

// A decorated box: margin outside, then a shadow (elevation), a rounded background and padding
// around the child. With a fixed size or an alignment it fills its space and places the child.
struct Container {
  std::optional<float> width;
  std::optional<float> height;
  EdgeInsets margin;
  EdgeInsets padding;
  Color color = colors::transparent;
  float radius = 0;
  float elevation = 0;
  std::optional<Alignment> alignment;
  Widget child;
  static std::unique_ptr<Node> createNode();
};

enum class MainAxisAlignment : std::uint8_t { Start, End, Center, SpaceBetween };
enum class CrossAxisAlignment : std::uint8_t { Start, Center, End, Stretch };
enum class MainAxisSize : std::uint8_t { Min, Max };

// A child of a Row or Column that takes a share of the space left after the other children.
struct Expanded {
  int flex = 1;
  Widget child;
  static std::unique_ptr<Node> createNode();
};

struct Row {
  std::vector<Widget> children;
  MainAxisAlignment mainAxisAlignment = MainAxisAlignment::Start;
  CrossAxisAlignment crossAxisAlignment = CrossAxisAlignment::Center;
  MainAxisSize mainAxisSize = MainAxisSize::Max;
  static std::unique_ptr<Node> createNode();
};

struct Column {
  std::vector<Widget> children;
  MainAxisAlignment mainAxisAlignment = MainAxisAlignment::Start;
  CrossAxisAlignment crossAxisAlignment = CrossAxisAlignment::Center;
  MainAxisSize mainAxisSize = MainAxisSize::Max;
  static std::unique_ptr<Node> createNode();
};

// A child of a Stack placed by its edges instead of the stack's alignment.
struct Positioned {
  std::optional<float> left, top, right, bottom, width, height;
  Widget child;
  static std::unique_ptr<Node> createNode();
};

// Children painted over each other, the last on top; the stack fills the space allowed.
// Children that are not Positioned are placed by the alignment, loosely constrained, or made
// as big as the stack when `expand` is set.
struct Stack {
  std::vector<Widget> children;
  Alignment alignment = Alignment::topLeft();
  bool expand = false;
  static std::unique_ptr<Node> createNode();
};

// Clips its child to its own rounded rectangle.
struct ClipRect {
  float radius = 0;
  Widget child;
  static std::unique_ptr<Node> createNode();
};

// Tap, long-press and secondary-tap callbacks for its child's area.
struct GestureDetector {
  std::function<void()> onTap;
  std::function<void()> onLongPress;
  std::function<void(Point)> onSecondaryTap;  // absolute position
  Widget child;
  static std::unique_ptr<Node> createNode();
};

}  // namespace ui

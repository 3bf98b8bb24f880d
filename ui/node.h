#pragma once
// Node: the live counterpart of a widget. A node holds its widget's current description, its
// children, the size and position layout gave it and whatever state the widget keeps. The
// toolkit's own widgets are primitives with node classes of their own; composed widgets get a
// ComponentNode (ui/component.h).
//
// Frame phases, all on the UI thread: build (dirty components rebuild their subtree), layout
// (constraints down, sizes up: a parent lays out each child, then sets the child's offset),
// paint (each node records itself at its absolute position into the frame's display list and
// remembers where it was drawn), then input is hit-tested against what was painted last.

#include <functional>
#include <memory>
#include <vector>

#include "ui/drawing.h"
#include "ui/input_event.h"
#include "ui/layout.h"
#include "ui/widget.h"

namespace ui {

class Runtime;
class Node;

// Where a widget is being built: the way to the runtime's services and to ancestors. Each node
// has one for its whole life, so a callback may keep a reference to the context it was built
// with.
class BuildContext {
 public:
  explicit BuildContext(Node& node) : node_(&node) {}

  Node& node() const { return *node_; }
  Runtime& runtime() const;

  // The nearest ancestor (or this node) of a node type, or null.
  template <class N>
  N* findAncestor() const;

 private:
  Node* node_;
};

enum class Axis : std::uint8_t { Horizontal, Vertical };

// Pointer gestures a node takes part in. The runtime recognises them from raw pointer events
// among all targets under the pointer, the deepest (innermost) target winning each kind:
//  - a tap: down and up within the slop, before the long-press delay ran out;
//  - a long-press: held still for the long-press delay;
//  - a drag: moved past the slop; the direction decides the axis (mostly horizontal: horizontal
//    drag, else vertical), and the deepest target wanting that axis takes the whole drag;
//  - a secondary tap: the secondary button pressed and released;
//  - hover: the pointer is over the node without a button held;
//  - the wheel: offered deepest-first until a target takes it.
// Positions are absolute logical pixels; a node converts with globalRect().
class GestureTarget {
 public:
  virtual ~GestureTarget() = default;
  virtual bool wantsTap() const { return false; }
  virtual bool wantsLongPress() const { return false; }
  virtual bool wantsSecondaryTap() const { return false; }
  virtual bool wantsDrag(Axis) const { return false; }
  virtual bool wantsHover() const { return false; }

  // Every target under a primary press sees the press and, later, its end (pressed looks).
  virtual void onPress(Point) {}
  virtual void onPressEnd() {}
  virtual void onTap(Point) {}
  virtual void onLongPress(Point) {}
  virtual void onSecondaryTap(Point) {}
  virtual void onDragStart(Axis, Point) {}
  virtual void onDragUpdate(Axis, float /*delta*/, Point) {}
  // Velocity in logical pixels per second along the axis; also called when the drag is
  // cancelled (with 0).
  virtual void onDragEnd(Axis, float /*velocity*/) {}
  virtual void onHover(bool /*inside*/) {}
  virtual bool onWheel(Point /*scroll*/) { return false; }
};

// A node that takes keyboard input while it has the focus (see Runtime::requestFocus), or while
// the focus is inside it (see Runtime::handleKey).
class FocusTarget {
 public:
  virtual ~FocusTarget() = default;
  // True when the key was used.
  virtual bool onKey(const KeyEvent&) { return false; }
  virtual void onText(const std::string&) {}
  virtual void onFocusChange(bool /*focused*/) {}
  // Takes the focus when a key arrives and nothing in its focus scope has it.
  virtual bool autofocus() const { return false; }
  // Takes typed text: letters, digits and spaces typed without Control, Alt or Meta are its own.
  virtual bool acceptsText() const { return false; }
};

class PaintContext {
 public:
  explicit PaintContext(DisplayList& list) : list(list) {}
  DisplayList& list;
  // The visible area in absolute coordinates; nodes wholly outside it may skip painting.
  Rect visible{0, 0, kInfinity, kInfinity};
};

class Node {
 public:
  Node() = default;
  virtual ~Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  const Widget& widget() const { return widget_; }
  BuildContext& buildContext() { return context_; }
  Node* parent() const { return parent_; }
  Runtime& runtime() const { return *runtime_; }
  int depth() const { return depth_; }
  bool mounted() const { return runtime_ != nullptr; }

  // Attaches the node below `parent` (null for the root) and builds its children.
  void mount(Node* parent, Runtime& runtime, Widget widget);
  // A new description of the same kind and key: keeps the node, rebuilds below it.
  virtual void update(Widget widget);
  // Detaches the subtree, children first, running every state's dispose.
  virtual void unmount();

  virtual void forEachChild(const std::function<void(Node&)>& visit);

  Size layout(const Constraints& constraints);
  Size size() const { return size_; }
  // Position inside the parent, set by the parent's layout.
  Point offset;

  // Records the node at `origin` (absolute) and remembers its rectangle for hit testing.
  void paint(PaintContext& context, Point origin);
  Rect globalRect() const { return globalRect_; }

  // Collects the nodes under an absolute point, deepest first. A node is hit when the point is
  // inside it and either one of its children is hit or it takes hits itself; only the topmost
  // hit child counts (a later sibling paints over an earlier one).
  virtual bool hitTest(Point point, std::vector<Node*>& path);
  // Whether the node takes a hit on its own area: gesture targets, surfaces and glyphs do,
  // empty layout boxes do not (so they never block what lies below them).
  virtual bool hitTestSelf() { return gestureTarget() != nullptr; }
  virtual GestureTarget* gestureTarget() { return nullptr; }
  virtual FocusTarget* focusTarget() { return nullptr; }

  // Replaces `old` by a node for `widget`, keeping `old` when the kind and key match. An empty
  // widget gives no node.
  std::unique_ptr<Node> updateChild(std::unique_ptr<Node> old, const Widget& widget);
  // The same for a list of children, matching keyed widgets by key and the rest by position.
  void updateChildren(std::vector<std::unique_ptr<Node>>& children, const std::vector<Widget>& widgets);

 protected:
  // Called once mounted and after every update: make the children match the widget.
  virtual void rebuild() {}
  // Called during unmount after the children are gone, while the node is still attached.
  virtual void willUnmount() {}
  virtual Size performLayout(const Constraints& constraints) = 0;
  // Default: paints the children at their offsets.
  virtual void performPaint(PaintContext& context, Point origin);

  static bool canUpdate(const Node& node, const Widget& widget) {
    return node.widget_.kind() == widget.kind() && node.widget_.key() == widget.key();
  }

  Widget widget_;

 private:
  BuildContext context_{*this};
  Node* parent_ = nullptr;
  Runtime* runtime_ = nullptr;
  int depth_ = 0;
  Size size_;
  Rect globalRect_;
};

inline Runtime& BuildContext::runtime() const { return node_->runtime(); }

template <class N>
N* BuildContext::findAncestor() const {
  for (Node* n = node_; n != nullptr; n = n->parent()) {
    if (auto* found = dynamic_cast<N*>(n)) return found;
  }
  return nullptr;
}

// A node with at most one child that takes its child's size (or the smallest allowed size
// without one). Widgets whose only job is to add behaviour derive from it.
class ProxyNode : public Node {
 public:
  void forEachChild(const std::function<void(Node&)>& visit) override;
  Node* child() const { return child_.get(); }

 protected:
  // The child's widget, taken from the description.
  virtual Widget childWidget() const = 0;
  void rebuild() override;
  Size performLayout(const Constraints& constraints) override;

  std::unique_ptr<Node> child_;
};

}  // namespace ui

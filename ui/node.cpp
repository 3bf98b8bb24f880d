/*
 * Turns widget descriptions into a tree of live nodes and keeps it in step with them. Mounting or
 * updating a node stores the widget and calls rebuild(), where subclasses pass their children
 * through updateChild() or updateChildren(), which in turn mount, update or unmount them. Layout
 * stores the size that paint turns into an absolute rectangle, and hit testing reads that
 * rectangle, so each step relies on the one before.
 */
#include "ui/node.h"

#include <unordered_map>

#include "ui/runtime.h"

namespace ui {

void Node::mount(Node* parent, Runtime& runtime, Widget widget) {
  parent_ = parent;
  runtime_ = &runtime;
  depth_ = parent != nullptr ? parent->depth_ + 1 : 0;
  widget_ = std::move(widget);
  // Comes last because rebuild() may mount children, which read this node's runtime and depth: a
  // root has depth 0, its child 1.
  rebuild();
}

void Node::update(Widget widget) {
  widget_ = std::move(widget);
  rebuild();
}

void Node::unmount() {
  forEachChild([](Node& child) { child.unmount(); });
  willUnmount();
  // The runtime pointer is cleared only after this, so willUnmount() and this call still see an
  // attached node.
  runtime_->nodeUnmounted(*this);
  runtime_ = nullptr;
}

void Node::forEachChild(const std::function<void(Node&)>&) {}

Size Node::layout(const Constraints& constraints) {
  size_ = constraints.constrain(performLayout(constraints));
  return size_;
}

void Node::paint(PaintContext& context, Point origin) {
  globalRect_ = {origin.x, origin.y, size_.width, size_.height};
  performPaint(context, origin);
}

void Node::performPaint(PaintContext& context, Point origin) {
  forEachChild([&](Node& child) { child.paint(context, origin + child.offset); });
}

bool Node::hitTest(Point point, std::vector<Node*>& path) {
  if (!globalRect_.contains(point)) return false;
  std::vector<Node*> children;
  forEachChild([&](Node& child) { children.push_back(&child); });
  bool childHit = false;
  // Reverse order tries the last child first, and the loop stops at the first hit.
  for (auto it = children.rbegin(); it != children.rend() && !childHit; ++it) childHit = (*it)->hitTest(point, path);
  if (!childHit && !hitTestSelf()) return false;
  path.push_back(this);
  return true;
}

std::unique_ptr<Node> Node::updateChild(std::unique_ptr<Node> old, const Widget& widget) {
  if (!widget) {
    if (old) old->unmount();
    return nullptr;
  }
  if (old && canUpdate(*old, widget)) {
    old->update(widget);
    return old;
  }
  if (old) old->unmount();
  auto node = widget.kind()->create();
  node->mount(this, *runtime_, widget);
  return node;
}

void Node::updateChildren(std::vector<std::unique_ptr<Node>>& children, const std::vector<Widget>& widgets) {
  std::unordered_map<Key, std::unique_ptr<Node>> keyed;
  std::vector<std::unique_ptr<Node>> unkeyed;
  for (auto& child : children) {
    // Read before the move, since the key lives in the child's own widget.
    if (child->widget().key().empty()) {
      unkeyed.push_back(std::move(child));
    } else {
      keyed.emplace(child->widget().key(), std::move(child));
    }
  }
  std::vector<std::unique_ptr<Node>> result;
  std::size_t nextUnkeyed = 0;
  for (const Widget& w : widgets) {
    // An empty widget uses up no unkeyed node, so later ones keep their matches.
    if (!w) continue;
    std::unique_ptr<Node> old;
    if (!w.key().empty()) {
      if (auto it = keyed.find(w.key()); it != keyed.end()) {
        old = std::move(it->second);
        // Erased so the cleanup loop below meets no moved-out null pointer.
        keyed.erase(it);
      }
    } else if (nextUnkeyed < unkeyed.size()) {
      old = std::move(unkeyed[nextUnkeyed++]);
    }
    result.push_back(updateChild(std::move(old), w));
  }
  for (auto& [key, node] : keyed) node->unmount();
  // With three unkeyed nodes and two unkeyed widgets, nextUnkeyed ends at 2 and only the third is
  // unmounted here.
  for (std::size_t i = nextUnkeyed; i < unkeyed.size(); ++i) unkeyed[i]->unmount();
  children = std::move(result);
}

void ProxyNode::forEachChild(const std::function<void(Node&)>& visit) {
  if (child_) visit(*child_);
}

void ProxyNode::rebuild() { child_ = updateChild(std::move(child_), childWidget()); }

Size ProxyNode::performLayout(const Constraints& constraints) {
  if (!child_) return constraints.smallest();
  child_->offset = {};
  return child_->layout(constraints);
}

}  // namespace ui

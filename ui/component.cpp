/*
 * Turns a state change into one rebuild: setState marks the node, markNeedsBuild queues it with
 * the runtime unless it is already marked, and buildIfNeeded later updates the child from build().
 */
#include "ui/component.h"

#include "ui/runtime.h"

namespace ui {

void ComponentNode::forEachChild(const std::function<void(Node&)>& visit) {
  if (child_) visit(*child_);
}

void ComponentNode::markNeedsBuild() {
  if (needsBuild_ || !mounted()) return;
  needsBuild_ = true;
  runtime().scheduleBuild(*this);
}

void ComponentNode::buildIfNeeded() {
  if (needsBuild_ && mounted()) rebuild();
}

void ComponentNode::rebuild() {
  // Cleared before build(), so that a mark made during the build is not lost.
  needsBuild_ = false;
  child_ = updateChild(std::move(child_), build());
}

Size ComponentNode::performLayout(const Constraints& constraints) {
  if (!child_) return constraints.smallest();
  child_->offset = {};
  return child_->layout(constraints);
}

void StateBase::setState(const std::function<void()>& change) {
  if (change) change();
  if (node_ != nullptr) node_->markNeedsBuild();
}

}  // namespace ui

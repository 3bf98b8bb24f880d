#include "ui/list_view.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "ui/runtime.h"

namespace ui {

namespace {

// Fling friction: the speed falls by e^-kFriction per second.
constexpr float kFriction = 4;
constexpr float kEstimatedRow = 56;

class ListViewNode : public Node, public GestureTarget {
 public:
  void forEachChild(const std::function<void(Node&)>& visit) override {
    for (auto& [index, node] : items_) visit(*node);
  }
  GestureTarget* gestureTarget() override { return this; }

  bool wantsDrag(Axis axis) const override { return axis == Axis::Vertical; }
  void onDragStart(Axis, Point) override { stopFling(); }
  void onDragUpdate(Axis, float delta, Point) override { scrollBy(-delta); }
  void onDragEnd(Axis, float velocity) override {
    if (std::abs(velocity) < 50) return;
    flingVelocity_ = -velocity;
    flingStart_ = runtime().frameTime();
    flingFrom_ = offset_;
    flinging_ = true;
    runtime().startAnimation(*this);
  }
  bool onWheel(Point scroll) override {
    stopFling();
    scrollBy(scroll.y);
    return true;
  }

  bool hitTest(Point point, std::vector<Node*>& path) override {
    // Rows scrolled out of the viewport are painted clipped: they must not take taps either.
    if (!globalRect().contains(point)) return false;
    return Node::hitTest(point, path);
  }

 protected:
  void rebuild() override { rebuildItems_ = true; }

  Size performLayout(const Constraints& c) override {
    const ListView& d = widget_.as<ListView>();
    const Size viewport = c.biggest();
    const int count = std::max(0, d.itemCount);
    extents_.resize(static_cast<std::size_t>(count), -1);
    if (flinging_) advanceFling();

    float known = 0;
    int measured = 0;
    for (float e : extents_) {
      if (e >= 0) known += e, ++measured;
    }
    const float estimate = measured > 0 ? known / static_cast<float>(measured) : kEstimatedRow;
    auto extent = [&](int i) { return extents_[static_cast<std::size_t>(i)] >= 0 ? extents_[static_cast<std::size_t>(i)] : estimate; };
    auto total = [&] {
      float sum = d.padding.vertical();
      for (int i = 0; i < count; ++i) sum += extent(i);
      return sum;
    };
    offset_ = std::clamp(offset_, 0.0f, std::max(0.0f, total() - viewport.height));

    int index = 0;
    float y = d.padding.top;
    while (index < count && y + extent(index) <= offset_) y += extent(index++);
    const int first = index;

    std::map<int, std::unique_ptr<Node>> kept;
    const Constraints rowConstraints{std::max(0.0f, viewport.width - d.padding.horizontal()),
                                     std::max(0.0f, viewport.width - d.padding.horizontal()), 0, kInfinity};
    while (index < count && y < offset_ + viewport.height) {
      std::unique_ptr<Node> node;
      if (auto it = items_.find(index); it != items_.end()) node = std::move(it->second), items_.erase(it);
      if (!node || rebuildItems_) {
        node = updateChild(std::move(node), d.itemBuilder(buildContext(), index));
      }
      if (node) {
        extents_[static_cast<std::size_t>(index)] = node->layout(rowConstraints).height;
        node->offset = {d.padding.left, y - offset_};
        kept.emplace(index, std::move(node));
      } else {
        extents_[static_cast<std::size_t>(index)] = 0;
      }
      y += extent(index);
      ++index;
    }
    for (auto& [i, node] : items_) node->unmount();
    items_ = std::move(kept);
    rebuildItems_ = false;
    firstVisible_ = first;
    // Rows measured for the first time may have changed the total: keep the end in reach.
    const float maxOffset = std::max(0.0f, total() - viewport.height);
    if (offset_ > maxOffset) offset_ = maxOffset;
    return viewport;
  }

  void performPaint(PaintContext& context, Point origin) override {
    context.list.save();
    context.list.clip({origin.x, origin.y, size().width, size().height});
    Node::performPaint(context, origin);
    context.list.restore();
  }

 private:
  void scrollBy(float delta) {
    offset_ += delta;
    runtime().requestFrame();
  }

  void stopFling() {
    if (!flinging_) return;
    flinging_ = false;
    runtime().stopAnimation(*this);
  }

  void advanceFling() {
    const float t = std::chrono::duration<float>(runtime().frameTime() - flingStart_).count();
    const float decay = std::exp(-kFriction * t);
    offset_ = flingFrom_ + flingVelocity_ / kFriction * (1 - decay);
    if (std::abs(flingVelocity_ * decay) < 10) stopFling();
  }

  std::map<int, std::unique_ptr<Node>> items_;
  std::vector<float> extents_;  // measured row heights, -1 where not yet measured
  float offset_ = 0;
  int firstVisible_ = 0;
  bool rebuildItems_ = true;
  bool flinging_ = false;
  float flingVelocity_ = 0;
  float flingFrom_ = 0;
  Runtime::TimePoint flingStart_;
};

}  // namespace

std::unique_ptr<Node> ListView::createNode() { return std::make_unique<ListViewNode>(); }

}  // namespace ui

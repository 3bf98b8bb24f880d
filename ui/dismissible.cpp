/*
 * Moves a row sideways with the finger and, on release, either slides it out or springs it back.
 * The drag handlers change the offset and the phase; layout then advances a running animation and
 * places the child. A finished slide is reported once through the event loop, and from then on the
 * row accepts no more drags.
 */
#include "ui/dismissible.h"

#include <cmath>

#include "ui/animated_value.h"
#include "ui/runtime.h"

namespace ui {

namespace {

constexpr auto kSlideDuration = std::chrono::milliseconds(200);
constexpr auto kSpringDuration = std::chrono::milliseconds(300);

// A damped spring's return from 1 to 0: overshoots a little past the rest position, then settles.
float springBack(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  // The cosine turns negative at about t = 0.22, which is the overshoot; the factor (1 - t) brings
  // the curve to exactly 0 at t = 1.
  return std::exp(-6 * t) * std::cos(7 * t) * (1 - t);
}

class DismissibleNode : public Node, public GestureTarget {
 public:
  void forEachChild(const std::function<void(Node&)>& visit) override {
    if (background_) visit(*background_);
    if (child_) visit(*child_);
  }
  GestureTarget* gestureTarget() override { return this; }
  bool wantsDrag(Axis axis) const override { return axis == Axis::Horizontal && phase_ != Phase::Leaving && phase_ != Phase::Gone;
  }

  void onDragStart(Axis, Point) override {
    // The offset is kept, so a row caught while springing back goes on from where it is.
    phase_ = Phase::Dragging;
    runtime().stopAnimation(*this);
  }
  void onDragUpdate(Axis, float delta, Point) override {
    extent_ += delta;
    runtime().requestFrame();
  }
  void onDragEnd(Axis, float velocity) override {
    const float width = std::max(1.0f, size().width);
    // A fling counts only in the direction the row is already displaced: at 50 to the right, a
    // fast flick to the left springs it back.
    const bool fling = std::abs(velocity) >= Dismissible::kFlingVelocity && (velocity > 0) == (extent_ > 0);
    animateFrom_ = extent_;
    // The clock starts at the first animated layout, not at the release, so a late frame does not
    // skip the beginning.
    started_ = false;
    // With a width of 400 and the threshold at 0.4, 160 is far enough. A row at 0 has no side to
    // leave by, so it stays.
    if (extent_ != 0 && (std::abs(extent_) >= desc().threshold * width || fling)) {
      phase_ = Phase::Leaving;
      animateTo_ = extent_ > 0 ? width : -width;
    } else {
      phase_ = Phase::Returning;
      animateTo_ = 0;
    }
    runtime().startAnimation(*this);
  }

 protected:
  const Dismissible& desc() const { return widget_.as<Dismissible>(); }

  void rebuild() override {
    child_ = updateChild(std::move(child_), desc().child);
    background_ = updateChild(std::move(background_), desc().background);
  }

  Size performLayout(const Constraints& c) override {
    // Must come before the child is placed, so that the offset belongs to this frame. The reported
    // size ignores the offset, so the row keeps its place in the layout even after sliding out.
    animate();
    Size s = child_ ? child_->layout(c) : c.smallest();
    if (child_) child_->offset = {extent_, 0};
    if (background_) {
      background_->layout(Constraints::tight(s));
      background_->offset = {};
    }
    return s;
  }

  void performPaint(PaintContext& context, Point origin) override {
    const Rect box{origin.x, origin.y, size().width, size().height};
    context.list.save();
    // Keeps the sliding child from painting over its neighbours.
    context.list.clip(box);
    if (background_ && extent_ != 0) background_->paint(context, origin);
    if (child_) child_->paint(context, origin + child_->offset);
    context.list.restore();
  }

 private:
  enum class Phase : std::uint8_t { Idle, Dragging, Returning, Leaving, Gone };

  void animate() {
    if (phase_ != Phase::Returning && phase_ != Phase::Leaving) return;
    if (!started_) {
      started_ = true;
      start_ = runtime().frameTime();
    }
    const auto duration = phase_ == Phase::Leaving ? kSlideDuration : kSpringDuration;
    const float t = std::chrono::duration<float>(runtime().frameTime() - start_).count() /
                    std::chrono::duration<float>(duration).count();
    if (phase_ == Phase::Leaving) {
      extent_ = animateFrom_ + (animateTo_ - animateFrom_) * applyCurve(Curve::EaseOut, t);
    } else {
      extent_ = animateFrom_ * springBack(t);
    }
    if (t < 1) return;
    runtime().stopAnimation(*this);
    // A frame rarely falls exactly on the end, so the target is set outright; for a leaving row
    // its sign also gives the direction reported below.
    extent_ = animateTo_;
    if (phase_ == Phase::Returning) {
      phase_ = Phase::Idle;
      return;
    }
    phase_ = Phase::Gone;
    if (desc().onDismissed) {
      // Reported after this frame: the callback usually rebuilds the list that holds this row.
      const DismissDirection direction = extent_ > 0 ? DismissDirection::StartToEnd : DismissDirection::EndToStart;
      // Copied so that the posted task does not depend on this node, which may be gone by then.
      auto onDismissed = desc().onDismissed;
      runtime().loop().post([onDismissed, direction] { onDismissed(direction); });
    }
  }

  std::unique_ptr<Node> child_;
  std::unique_ptr<Node> background_;
  Phase phase_ = Phase::Idle;
  float extent_ = 0;
  float animateFrom_ = 0;
  float animateTo_ = 0;
  bool started_ = false;
  Runtime::TimePoint start_;
};

}  // namespace

std::unique_ptr<Node> Dismissible::createNode() { return std::make_unique<DismissibleNode>(); }

}  // namespace ui

/*
 * Moves a float towards its target by elapsed frame time and rebuilds the child with each new
 * value. rebuild() notices a new target and asks the runtime for frames; performLayout() then
 * advances the value until it arrives and stops the animation.
 */
#include "ui/animated_value.h"

#include <algorithm>

#include "ui/runtime.h"

namespace ui {

float applyCurve(Curve curve, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (curve) {
    case Curve::Linear: return t;
    // Fast at first: t = 0.5 already gives 1 - 0.125 = 0.875.
    case Curve::EaseOut: return 1 - (1 - t) * (1 - t) * (1 - t);
    case Curve::EaseInOut: return t < 0.5f ? 4 * t * t * t : 1 - (-2 * t + 2) * (-2 * t + 2) * (-2 * t + 2) / 2;
  }
  return t;
}

namespace {

class AnimatedValueNode : public ProxyNode {
 protected:
  Widget childWidget() const override {
    auto& self = const_cast<AnimatedValueNode&>(*this);
    return widget_.as<AnimatedValue>().builder(self.buildContext(), value_);
  }

  void rebuild() override {
    const float target = widget_.as<AnimatedValue>().target;
    if (!initialised_) {
      initialised_ = true;
      value_ = from_ = to_ = target;
    } else if (target != to_) {
      // Starts from the value now shown, so a new target in mid-flight causes no jump. An
      // unchanged target does not restart the clock.
      from_ = value_;
      to_ = target;
      started_ = false;
      runtime().startAnimation(*this);
    }
    ProxyNode::rebuild();
  }

  Size performLayout(const Constraints& c) override {
    if (from_ != to_) {
      // The clock starts at the first layout, so that frame has t = 0.
      if (!started_) {
        started_ = true;
        start_ = runtime().frameTime();
      }
      const auto& d = widget_.as<AnimatedValue>();
      const float t = d.duration.count() <= 0
                          ? 1
                          : std::chrono::duration<float>(runtime().frameTime() - start_).count() /
                                std::chrono::duration<float>(d.duration).count();
      value_ = from_ + (to_ - from_) * applyCurve(d.curve, t);
      // Lands exactly on the target, which makes from_ equal to_ and ends the stepping.
      if (t >= 1) {
        value_ = from_ = to_;
        runtime().stopAnimation(*this);
      }
      ProxyNode::rebuild();
    }
    return ProxyNode::performLayout(c);
  }

 private:
  bool initialised_ = false;
  bool started_ = false;
  float value_ = 0, from_ = 0, to_ = 0;
  Runtime::TimePoint start_;
};

}  // namespace

std::unique_ptr<Node> AnimatedValue::createNode() { return std::make_unique<AnimatedValueNode>(); }

}  // namespace ui

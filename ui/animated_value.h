#pragma once
// AnimatedValue: rebuilds its child every frame while a value moves to a new target, then stops
// asking for frames. The first target is taken without animating.

#include <chrono>
#include <functional>
#include <memory>

#include "ui/component.h"

namespace ui {

enum class Curve : std::uint8_t { Linear, EaseOut, EaseInOut };
float applyCurve(Curve curve, float t);

struct AnimatedValue {
  float target = 0;
  std::chrono::milliseconds duration{200};
  Curve curve = Curve::EaseOut;
  std::function<Widget(BuildContext&, float value)> builder;
  Key key;
  static std::unique_ptr<Node> createNode();
};

}  // namespace ui

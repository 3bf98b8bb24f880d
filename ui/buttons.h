#pragma once
// Material buttons.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/drawing.h"
#include "ui/component.h"
#include "ui/text.h"

namespace ui {

// A 48 x 48 round button with an icon, and a tooltip when given one.
struct IconButton {
  IconData icon;
  std::function<void()> onPressed;
  std::string tooltip;
  Color color = colors::black54;
  float size = 24;
  Key key;
  Widget build(BuildContext& context) const;
};

// A flat button with a label in the theme's primary colour (or `color`).
struct TextButton {
  std::string label;
  std::function<void()> onPressed;
  std::optional<Color> color;
  Key key;
  Widget build(BuildContext& context) const;
};

// The round floating action button: 56 x 56, the theme's primary colour, lifted by 6.
struct FloatingActionButton {
  IconData icon;
  std::function<void()> onPressed;
  std::string tooltip;
  std::optional<Color> backgroundColor;
  Key key;
  Widget build(BuildContext& context) const;
};

}  // namespace ui

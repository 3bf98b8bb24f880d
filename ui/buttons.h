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

// Buttons show a tooltip when given a message or a shortcut: the label of the key that does the
// same as the button (ui/shortcuts.h, keyLabel), which the tooltip names after its message.

// A 48 x 48 round button with an icon.
struct IconButton {
  IconData icon;
  std::function<void()> onPressed;
  std::string tooltip;
  std::string shortcut;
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
  std::string tooltip;
  std::string shortcut;
  Key key;
  Widget build(BuildContext& context) const;
};

// The round floating action button: 56 x 56, the theme's primary colour, lifted by 6.
struct FloatingActionButton {
  static constexpr float kSize = 56;

  IconData icon;
  std::function<void()> onPressed;
  std::string tooltip;
  std::string shortcut;
  std::optional<Color> backgroundColor;
  Key key;
  Widget build(BuildContext& context) const;
};

}  // namespace ui

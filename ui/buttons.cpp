/*
 * Composes the three buttons from smaller widgets and keeps no state of its own. InkWell carries
 * the press callback around the visible content, and the tooltip is wrapped around the result
 * last. The text and floating buttons take colours they were not given from the theme, looked up
 * at each build.
 */
#include "ui/buttons.h"

#include "ui/app.h"
#include "ui/basic.h"
#include "ui/ink_well.h"
#include "ui/tooltip.h"

namespace ui {

namespace {

// Either text alone is enough for a tooltip; with neither, the child is returned without an extra
// layer.
Widget withTooltip(const std::string& message, const std::string& shortcut, Widget child) {
  if (message.empty() && shortcut.empty()) return child;
  return Tooltip{.message = message, .shortcut = shortcut, .child = std::move(child)};
}

}  // namespace

// The radius of 24 is half of 48, which makes the ink round. Centring the icon lets `size` change
// the drawing without changing the button's 48 x 48 area.
Widget IconButton::build(BuildContext&) const {
  return withTooltip(tooltip, shortcut,
                     InkWell{.onTap = onPressed,
                             .radius = 24,
                             .child = SizedBox{.width = 48,
                                               .height = 48,
                                               .child = Center{.child = Icon{.icon = icon, .size = size, .color = color}}}});
}

// The alignment makes the Container fill a bounded width; where the width is unbounded, as in a
// Row, it wraps the label plus 8 on either side.
Widget TextButton::build(BuildContext& context) const {
  const Color c = color.value_or(themeOf(context).primary);
  return withTooltip(tooltip, shortcut,
                     InkWell{.onTap = onPressed,
                             .radius = 4,
                             .overlay = c,
                             .child = Container{.height = 36,
                                                .padding = EdgeInsets::symmetric(8, 0),
                                                .alignment = Alignment::center(),
                                                .child = Text{.text = label, .style = {.size = 14, .weight = 700, .color = c}}}});
}

// The outer Container has no colour and draws only the shadow; the inner one paints the disc. All
// radii are half of kSize, so they must change along with it.
Widget FloatingActionButton::build(BuildContext& context) const {
  const ThemeData& theme = themeOf(context);
  return withTooltip(tooltip, shortcut,
                     Container{.width = kSize,
                               .height = kSize,
                               .radius = 28,
                               .elevation = 6,
                               .child = InkWell{.onTap = onPressed,
                                                .radius = 28,
                                                .overlay = colors::white,
                                                .child = Container{.color = backgroundColor.value_or(theme.primary),
                                                                   .radius = 28,
                                                                   .alignment = Alignment::center(),
                                                                   .child = Icon{.icon = icon, .color = theme.onPrimary}}}});
}

}  // namespace ui

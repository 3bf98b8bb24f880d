#pragma once
// Card and ListRow: the Material list surfaces.

#include <functional>
#include <memory>

#include "ui/drawing.h"
#include "ui/component.h"

namespace ui {

// A white (or `color`) surface with rounded corners, lifted by `elevation`.
struct Card {
  Color color = colors::white;
  EdgeInsets margin = EdgeInsets::all(4);
  float elevation = 1;
  Widget child;
  Key key;
  Widget build(BuildContext& context) const;
};

// A row of a list: a leading widget, a title with a subtitle under it and a trailing widget.
// A three-line row gives the subtitle two lines and aligns the leading and trailing widgets to
// the top.
struct ListRow {
  Widget leading;
  Widget title;
  Widget subtitle;
  Widget trailing;
  bool isThreeLine = false;
  std::function<void()> onTap;
  Key key;
  Widget build(BuildContext& context) const;
};

}  // namespace ui

/*
 * Composes the two list surfaces from simpler widgets: a card is one Container, and a list row is
 * a Row of cells in a padded Container, wrapped in an InkWell when it can be tapped.
 */
#include "ui/list_row.h"

#include "ui/basic.h"
#include "ui/ink_well.h"

namespace ui {

Widget Card::build(BuildContext&) const {
  return Container{.margin = margin, .color = color, .radius = 4, .elevation = elevation, .child = child};
}

Widget ListRow::build(BuildContext&) const {
  const CrossAxisAlignment align = isThreeLine ? CrossAxisAlignment::Start : CrossAxisAlignment::Center;
  const float minHeight = isThreeLine ? 88 : subtitle ? 72 : 56;
  std::vector<Widget> cells;
  if (leading) {
    cells.push_back(Container{.width = 40, .margin = {0, 0, 16, 0}, .alignment = Alignment::topLeft(), .child = leading});
  }
  cells.push_back(Expanded{.child = Column{.children = {title, subtitle},
                                          .crossAxisAlignment = CrossAxisAlignment::Start,
                                          .mainAxisSize = MainAxisSize::Min}});
  if (trailing) cells.push_back(Padding{.padding = {16, 0, 0, 0}, .child = trailing});
  Widget row = Row{.children = std::move(cells), .crossAxisAlignment = align};
  // The SizedBox stacked with the row holds the minimum height less the vertical padding: with a
  // subtitle 72 - 16 = 56, and the 8 above and below bring it back to 72.
  Widget body = Container{.padding = EdgeInsets::symmetric(16, isThreeLine ? 12 : 8),
                          .child = Stack{.children = {SizedBox{.height = minHeight - (isThreeLine ? 24 : 16)}, row}}};
  if (!onTap) return body;
  return InkWell{.onTap = onTap, .child = body};
}

}  // namespace ui

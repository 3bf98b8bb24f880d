/*
 * Builds the dialog card as a column of the parts that are present, sized from the window and
 * centred.
 */
#include "ui/dialog.h"

#include <algorithm>

#include "ui/app.h"
#include "ui/basic.h"
#include "ui/text.h"

namespace ui {

Widget AlertDialog::build(BuildContext& context) const {
  const Size window = windowSize(context);
  // Leaves 40 on either side within limits: a window 400 wide gives 320, one 1000 wide gives 560,
  // and one 300 wide gives 280.
  const float width = std::clamp(window.width - 80, 280.0f, 560.0f);
  std::vector<Widget> body;
  if (!title.empty()) {
    body.push_back(Padding{.padding = {24, 24, 24, 20},
                           .child = Text{.text = title, .style = {.size = 20, .weight = 500, .color = colors::black87}}});
  }
  // The title's padding already leaves 20 below it, so the content adds space above only when
  // there is no title.
  if (content) body.push_back(Padding{.padding = {24, title.empty() ? 20.0f : 0.0f, 24, 24}, .child = content});
  if (!actions.empty()) {
    std::vector<Widget> row;
    for (std::size_t i = 0; i < actions.size(); ++i) {
      if (i > 0) row.push_back(SizedBox{.width = 8});
      row.push_back(actions[i]);
    }
    body.push_back(Padding{.padding = EdgeInsets::all(8),
                           .child = Row{.children = std::move(row), .mainAxisAlignment = MainAxisAlignment::End}});
  }
  // Center loosens the constraints, the SizedBox fixes the width again for the stretched parts,
  // and the Min size keeps the card as tall as its contents.
  return Center{.child = SizedBox{.width = width,
                                  .child = Container{.color = colors::white,
                                                     .radius = 4,
                                                     .elevation = 24,
                                                     .child = Column{.children = std::move(body),
                                                                     .crossAxisAlignment = CrossAxisAlignment::Stretch,
                                                                     .mainAxisSize = MainAxisSize::Min}}}};
}

}  // namespace ui

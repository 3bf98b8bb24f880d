#pragma once
// AlertDialog: the Material dialog card (title, content, a row of buttons at the end), shown
// with showDialog (ui/app.h).

#include <memory>
#include <string>
#include <vector>

#include "ui/component.h"

namespace ui {

struct AlertDialog {
  std::string title;
  Widget content;
  std::vector<Widget> actions;
  Widget build(BuildContext& context) const;
};

}  // namespace ui

#pragma once
// TextField: an editable text with a caret, a selection, the usual editing keys (arrows with and
// without Shift, Home, End, Backspace, Delete), Ctrl+X, Ctrl+C, Ctrl+V and Ctrl+A, and a context
// menu (secondary click, long-press or the menu key) with cut, copy, paste and select all.
// Long text wraps. The text and selection live in the controller. Keys it has no use for (Enter,
// Escape, shortcuts with Control) go on to its ancestors; typed letters never do.

#include <memory>
#include <string>

#include "ui/component.h"
#include "ui/text.h"
#include "ui/text_editing.h"

namespace ui {

struct TextField {
  std::shared_ptr<TextEditingController> controller;
  std::string hint;
  bool autofocus = false;
  TextStyle style{.size = 16};
  Key key;
  static std::unique_ptr<Node> createNode();
};

}  // namespace ui

#pragma once
// The keyboard beyond text fields: key combinations bound to actions, and the layers of the
// interface that take the keyboard.
//
// A key goes along the focus route (see Runtime::handleKey): the focused node first, then each of
// its ancestors, until one uses it. Only the top-most focus scope (the open dialog or menu, else
// the page) takes keys; when nothing in it has the focus, or autofocus gave it, its last node that
// asks for autofocus takes the focus first (so a list built after the page took the focus gets
// it). A letter, digit, space or other character typed without Control, Alt or Meta into a
// focused text field stays the field's: the field's ancestors never see it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/component.h"
#include "ui/input_event.h"

namespace ui {

// A key with exactly these modifiers held (Shift included: M is not Shift+M).
struct KeyCombination {
  KeyCode key = KeyCode::Unknown;
  std::uint8_t modifiers = 0;  // Modifier bits

  bool matches(const KeyEvent& event) const { return event.key == key && event.modifiers == modifiers; }
  friend bool operator==(const KeyCombination&, const KeyCombination&) = default;
};

// How a key is named to the user: "M", "Ctrl+S", "Esc", "Page Up"; several joined by ", ".
std::string keyLabel(const KeyCombination& keys);
std::string keyLabel(const std::vector<KeyCombination>& keys);

struct Shortcut {
  std::vector<KeyCombination> keys;
  std::function<void()> onInvoke;
  // Whether a held key repeats the action (moving through a list); otherwise it acts once per
  // press (a toggle) and the repeats are swallowed.
  bool repeats = false;
};

// Binds key combinations to actions for its subtree: it acts on a key pressed while the focus is
// inside it, or while it is itself the focus.
struct Shortcuts {
  std::vector<Shortcut> bindings;
  // Takes the focus when a key arrives and nothing in its focus scope has it (see above).
  bool autofocus = false;
  Widget child;
  Key key;
  static std::unique_ptr<Node> createNode();
};

// A layer that takes the keyboard while it is the top-most one (the last in paint order). The
// navigator puts the home page and every route in one.
struct FocusScope {
  Widget child;
  Key key;
  static std::unique_ptr<Node> createNode();
};

}  // namespace ui

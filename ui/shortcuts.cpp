/*
 * Runs the actions bound to keys in a subtree, and spells key combinations for the user. A
 * ShortcutsNode reads the bindings from its current widget at each key, and the result of onKey
 * says whether the key was used up or may go on to an ancestor. The labels need only the key and
 * its modifiers, no node.
 */
#include "ui/shortcuts.h"

namespace ui {

namespace {

class ShortcutsNode : public ProxyNode, public FocusTarget {
 public:
  FocusTarget* focusTarget() override { return this; }
  bool autofocus() const override { return widget_.as<Shortcuts>().autofocus; }

  bool onKey(const KeyEvent& e) override {
    if (!e.down) return false;
    for (const Shortcut& binding : widget_.as<Shortcuts>().bindings) {
      // The first match wins: a combination listed again further on never runs.
      for (const KeyCombination& keys : binding.keys) {
        if (!keys.matches(e)) continue;
        // The repeat is used up although nothing runs; with false it would go on to an ancestor
        // that may bind the same key.
        if (e.repeat && !binding.repeats) return true;
        // A copy: the action may rebuild the tree that holds this description.
        const std::function<void()> action = binding.onInvoke;
        // Don't touch binding after this call. A match without an action still uses up the key.
        if (action) action();
        return true;
      }
    }
    return false;
  }

 protected:
  Widget childWidget() const override { return widget_.as<Shortcuts>().child; }
};

class FocusScopeNode : public ProxyNode {
 protected:
  Widget childWidget() const override { return widget_.as<FocusScope>().child; }
};

std::string nameOf(KeyCode key) {
  const auto code = static_cast<std::uint16_t>(key);
  // The codes of these keys are the characters themselves, so R gives "R".
  if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9') || key == KeyCode::BracketLeft ||
      key == KeyCode::BracketRight) {
    return std::string(1, static_cast<char>(code));
  }
  switch (key) {
    case KeyCode::Backspace: return "Backspace";
    case KeyCode::Delete: return "Delete";
    case KeyCode::Enter: return "Enter";
    case KeyCode::Escape: return "Esc";
    case KeyCode::Tab: return "Tab";
    case KeyCode::Space: return "Space";
    case KeyCode::Left: return "Left";
    case KeyCode::Right: return "Right";
    case KeyCode::Up: return "Up";
    case KeyCode::Down: return "Down";
    case KeyCode::Home: return "Home";
    case KeyCode::End: return "End";
    case KeyCode::PageUp: return "Page Up";
    case KeyCode::PageDown: return "Page Down";
    case KeyCode::Menu: return "Menu";
    default: return "?";
  }
}

}  // namespace

std::string keyLabel(const KeyCombination& keys) {
  std::string label;
  // The prefixes have a fixed order: Z with kControl | kShift gives "Ctrl+Shift+Z".
  if (keys.modifiers & kControl) label += "Ctrl+";
  if (keys.modifiers & kAlt) label += "Alt+";
  if (keys.modifiers & kMeta) label += "Meta+";
  if (keys.modifiers & kShift) label += "Shift+";
  return label + nameOf(keys.key);
}

std::string keyLabel(const std::vector<KeyCombination>& keys) {
  std::string label;
  for (const KeyCombination& k : keys) {
    if (!label.empty()) label += ", ";
    label += keyLabel(k);
  }
  return label;
}

std::unique_ptr<Node> Shortcuts::createNode() { return std::make_unique<ShortcutsNode>(); }
std::unique_ptr<Node> FocusScope::createNode() { return std::make_unique<FocusScopeNode>(); }

}  // namespace ui

#pragma once
// The drill's keyboard, written once: every key the screens take, with what it does. The screens
// bind their keys from here, their buttons' tooltips name the keys from here, and a host can print
// the table for its help (keyHelpLines).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/shortcuts.h"

namespace lirra {

enum class Command : std::uint8_t {
  // The sentence list.
  MoveHighlight,  // taken by the list itself (ui::ListView::highlightKeys)
  PlayHighlighted,
  MarkHighlighted,
  RandomPlay,
  Grade0,
  Grade1,
  Synchronize,
  // The list and the drill display.
  Slower,
  Faster,
  NormalSpeed,
  // The drill display.
  Mark,
  Stop,
  RepeatClip,
  // The exchange dialog.
  Cancel,
  Import,
};

const std::vector<ui::KeyCombination>& keysOf(Command command);
// The keys as a tooltip names them: "R", "Esc, S".
std::string keyLabelOf(Command command);
// The command's keys bound to `action`.
ui::Shortcut bind(Command command, std::function<void()> action);

// The table for people: per screen a heading, then a line per command with its keys and what it
// does.
std::vector<std::string> keyHelpLines();

}  // namespace lirra

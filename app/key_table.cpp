/*
 * Holds one table row per command: the screen that takes it, its keys and its help text. Key
 * lookups, tooltip labels, shortcut bindings and the printed help all read these rows, so a key
 * changed here changes in all of them. The order of the rows matters only to the help, which
 * prints them as they stand.
 */
#include "app/key_table.h"

#include <algorithm>
#include <stdexcept>

#include "ui/list_view.h"

namespace lirra {
namespace {

using ui::KeyCode;

// Rows point at one of the four objects below, and the help tells screens apart by address, not by
// heading text.
struct Screen {
  const char* heading;
};
constexpr Screen kList{"On the sentence list:"};
constexpr Screen kListAndDrill{"On the sentence list and the drill display:"};
constexpr Screen kDrill{"On the drill display:"};
constexpr Screen kDialog{"In the dialog \"Synchronize Learning Records\":"};

struct Entry {
  Command command;
  const Screen* screen;
  // Alternatives: either Enter or Space plays the highlighted sentence.
  std::vector<ui::KeyCombination> keys;
  const char* what;
  // A held key repeats the command.
  bool repeats = false;
};

// Built on the first call and kept until the program ends, so the references handed out by entryOf
// and keysOf stay valid.
const std::vector<Entry>& table() {
  static const std::vector<Entry> entries = {
      {Command::MoveHighlight, &kList, ui::ListView::highlightKeys(), "move the highlight", true},
      {Command::PlayHighlighted, &kList, {{KeyCode::Enter}, {KeyCode::Space}}, "play the highlighted sentence"},
      {Command::MarkHighlighted, &kList, {{KeyCode::M}}, "mark the highlighted sentence remembered, or take the mark back"},
      {Command::RandomPlay, &kList, {{KeyCode::R}}, "Random play: a drill of up to 100 sentences"},
      {Command::Grade0, &kList, {{KeyCode::Digit1, ui::kControl}}, "Grade 0"},
      {Command::Grade1, &kList, {{KeyCode::Digit2, ui::kControl}}, "Grade 1"},
      {Command::Synchronize, &kList, {{KeyCode::S, ui::kControl}}, "Synchronize: the marks as a text for the clipboard"},
      {Command::Slower, &kListAndDrill, {{KeyCode::BracketLeft}}, "play the next clips 0.1x slower, down to 0.5x"},
      {Command::Faster, &kListAndDrill, {{KeyCode::BracketRight}}, "play the next clips 0.1x faster, up to 1.5x"},
      {Command::NormalSpeed, &kListAndDrill, {{KeyCode::Backspace}}, "play the next clips at 1.0x again"},
      {Command::Mark, &kDrill, {{KeyCode::M}}, "mark the sentence remembered, or take the mark back"},
      {Command::Stop, &kDrill, {{KeyCode::Escape}, {KeyCode::S}}, "stop the drill"},
      {Command::RepeatClip, &kDrill, {{KeyCode::Space}}, "play the current clip again"},
      {Command::Cancel, &kDialog, {{KeyCode::Escape}}, "Cancel"},
      {Command::Import, &kDialog, {{KeyCode::Enter}}, "Import the marks of the text"},
  };
  return entries;
}

// Takes the first row with the command, so a second row for it would show in the help but never be
// bound. A command added to the enum without a row throws here.
const Entry& entryOf(Command command) {
  const auto& entries = table();
  auto found = std::find_if(entries.begin(), entries.end(), [command](const Entry& e) { return e.command == command; });
  if (found == entries.end()) throw std::logic_error("a command without keys");
  return *found;
}

}  // namespace

const std::vector<ui::KeyCombination>& keysOf(Command command) { return entryOf(command).keys; }

std::string keyLabelOf(Command command) { return ui::keyLabel(keysOf(command)); }

ui::Shortcut bind(Command command, std::function<void()> action) {
  const Entry& entry = entryOf(command);
  return ui::Shortcut{.keys = entry.keys, .onInvoke = std::move(action), .repeats = entry.repeats};
}

// Two passes: the first finds the longest key label, the second pads each label to it so that the
// descriptions line up.
std::vector<std::string> keyHelpLines() {
  std::size_t width = 0;
  for (const Entry& e : table()) width = std::max(width, ui::keyLabel(e.keys).size());
  std::vector<std::string> lines;
  const Screen* screen = nullptr;
  for (const Entry& e : table()) {
    // A heading is written whenever the screen differs from the previous row's, so the rows of one
    // screen must stay together or its heading appears twice.
    if (e.screen != screen) {
      screen = e.screen;
      lines.emplace_back(screen->heading);
    }
    std::string keys = ui::keyLabel(e.keys);
    // Only ever pads, as width is the longest label: with a width of 9, "R" gets eight spaces.
    keys.resize(width, ' ');
    lines.push_back("  " + keys + "  " + e.what);
  }
  return lines;
}

}  // namespace lirra

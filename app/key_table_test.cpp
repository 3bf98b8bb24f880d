/*
 * Checks the key table against a second, handwritten list of screens and their commands. One test
 * looks for key clashes among the commands that are active together, the other walks the printed
 * help line by line. A command added to or moved within the table has to be entered here at the
 * same place.
 */
#include "app/key_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lirra {
namespace {

struct ScreenKeys {
  const char* heading;
  std::vector<Command> commands;
};

const std::vector<Command> kList = {Command::MoveHighlight, Command::PlayHighlighted, Command::MarkHighlighted,
                                    Command::RandomPlay,    Command::Grade0,          Command::Grade1,
                                    Command::Synchronize};
const std::vector<Command> kSpeed = {Command::Slower, Command::Faster, Command::NormalSpeed};
const std::vector<Command> kDrill = {Command::Mark, Command::Stop, Command::RepeatClip};

// In the order of the table's rows, since the help test compares line by line. It copies the lists
// above, so they must be defined first.
const std::vector<ScreenKeys> kScreens = {
    {"On the sentence list:", kList},
    {"On the sentence list and the drill display:", kSpeed},
    {"On the drill display:", kDrill},
    {"In the dialog \"Synchronize Learning Records\":", {Command::Cancel, Command::Import}},
};

// Takes `a` by value, so the shared lists stay unchanged.
std::vector<Command> joined(std::vector<Command> a, const std::vector<Command>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Two commands of one screen on the same key would leave one of them out of reach; the speed
// keys are the list's and the drill display's too.
TEST(KeyTable, EachScreenBindsEveryKeyOnce) {
  // Grouped by what is active together, not by heading: M may serve both the list and the drill
  // display, but a speed key may clash with neither.
  const std::vector<ScreenKeys> taking = {{"the list", joined(kList, kSpeed)},
                                          {"the drill display", joined(kDrill, kSpeed)},
                                          kScreens.back()};
  for (const ScreenKeys& screen : taking) {
    SCOPED_TRACE(screen.heading);
    std::vector<ui::KeyCombination> taken;
    for (Command command : screen.commands) {
      EXPECT_FALSE(keysOf(command).empty());
      for (const ui::KeyCombination& keys : keysOf(command)) {
        EXPECT_EQ(std::count(taken.begin(), taken.end(), keys), 0) << ui::keyLabel(keys);
        taken.push_back(keys);
      }
    }
  }
}

// `at` moves on one line per heading and per command, so a missing or misplaced row fails at its
// position.
TEST(KeyTable, TheHelpListsEveryCommandUnderItsScreen) {
  const std::vector<std::string> lines = keyHelpLines();
  std::size_t at = 0;
  for (const ScreenKeys& screen : kScreens) {
    ASSERT_LT(at, lines.size());
    EXPECT_EQ(lines[at++], screen.heading);
    for (Command command : screen.commands) {
      ASSERT_LT(at, lines.size());
      // Found at 0 means the line starts with the label; the space after it keeps a longer label
      // from passing for a shorter one.
      EXPECT_EQ(lines[at++].find("  " + keyLabelOf(command) + " "), 0u) << lines[at - 1];
    }
  }
  // Catches help lines that kScreens does not list.
  EXPECT_EQ(at, lines.size());
}

}  // namespace
}  // namespace lirra

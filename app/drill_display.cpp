#include "app/drill_display.h"

#include <string>
#include <vector>

#include "app/dropped_failure.h"
#include "app/key_table.h"
#include "app/list_screen.h"
#include "app/playback_speed.h"
#include "ui/ui.h"

namespace lirra {
namespace {

constexpr ui::Color kLabelGrey{0xFF444444};
constexpr float kButtonMargin = 10;
// The sound line is the list's: white on dark grey across the foot of the window, its text clear
// of the two buttons that stand over its right end.
constexpr ui::Color kSnackGrey{0xFF323232};
constexpr float kClearOfTheButtons = 2 * (56 + 2 * kButtonMargin) + 16;

// The version label at the bottom left, with the sound line below it when there is something to
// say.
ui::Widget foot(const std::string& soundFailure, const ui::TextStyle& label) {
  std::vector<ui::Widget> lines{ui::Padding{.padding = {.left = 12, .bottom = 8}, .child = ui::Text{.text = kVersionLabel, .style = label}}};
  if (!soundFailure.empty()) {
    lines.push_back(ui::Container{.padding = {.left = 16, .top = 14, .right = kClearOfTheButtons, .bottom = 14},
                                  .color = kSnackGrey,
                                  .child = ui::Text{.text = soundFailure, .style = {.color = ui::colors::white}}});
  }
  return ui::Column{.children = std::move(lines),
                    .crossAxisAlignment = ui::CrossAxisAlignment::Stretch,
                    .mainAxisSize = ui::MainAxisSize::Min};
}

}  // namespace

const std::vector<ui::Color>& upperColors(const MyHomePageState& c) {
  return c.sideOrder == 0 || c.playStep == 2 ? c.sweepColors : c.hiddenColors;
}

const std::vector<ui::Color>& lowerColors(const MyHomePageState& c) {
  return c.sideOrder == 1 || c.playStep == 2 ? c.sweepColors : c.hiddenColors;
}

float drillLetterSize(float width) { return 40 * width / 600; }

ui::Widget DrillDisplay::build(ui::BuildContext& context) const {
  const MyHomePageState& c = *controller;
  // The sentence whose texts this build shows: its pronunciation, number and mark go with them,
  // and Mark, whenever the learner presses it, marks this one, though the drill may have gone on
  // to the next sentence before the display shows it.
  const std::shared_ptr<SentenceModel> shown = c.shownSentence;
  const float size = drillLetterSize(ui::windowSize(context).width);
  const ui::TextStyle label{.weight = 700, .color = kLabelGrey};
  const std::string pronunciation = shown ? shown->pronounce() : std::string();
  const ui::Widget pronounce =
      pronunciation.empty()
          ? ui::Widget(ui::SizedBox{.height = 1})
          : ui::Widget(ui::Text{.text = pronunciation,
                                .style = {.size = size * 2 / 3, .weight = 700, .color = c.pronounceColor},
                                .align = ui::TextAlign::Center});
  auto mark = [controller = controller, shown] { dropping("Mark", [&] { controller->markSentence(shown); }); };
  auto stop = [controller = controller] { dropping("Stop", [&] { controller->stopDrill(); }); };
  auto repeat = [controller = controller] { dropping("Repeat", [&] { controller->repeatClip(); }); };
  auto slower = [controller = controller] { dropping("Slower", [&] { controller->slower(); }); };
  auto faster = [controller = controller] { dropping("Faster", [&] { controller->faster(); }); };
  auto normalSpeed = [controller = controller] { dropping("Normal speed", [&] { controller->normalSpeed(); }); };
  const ui::Widget texts =
      ui::Center{.child = ui::Column{.children = {ui::ColorSweepText{.text = c.firstText,
                                                                     .style = {.size = size, .weight = 700},
                                                                     .colors = upperColors(c),
                                                                     .align = ui::TextAlign::Center,
                                                                     .key = "first"},
                                                  pronounce,
                                                  ui::ColorSweepText{.text = c.secondText,
                                                                     .style = {.size = size, .weight = 700},
                                                                     .colors = lowerColors(c),
                                                                     .align = ui::TextAlign::Center,
                                                                     .key = "second"}},
                                     .mainAxisAlignment = ui::MainAxisAlignment::Center}};
  // At 1.0 the counter stands alone; another speed stands to its left.
  // Before the first sentence is shown, the count alone.
  ui::Widget counter = ui::Text{.text = std::to_string(c.remainingRounds) + (shown ? "," + std::to_string(shown->id()) : ""), .style = label};
  if (c.speedTenths != kNormalSpeed) {
    counter = ui::Row{.children = {ui::Text{.text = speedLabel(c.speedTenths), .style = label}, ui::SizedBox{.width = 12}, counter},
                      .mainAxisSize = ui::MainAxisSize::Min};
  }
  const ui::Widget buttons = ui::Row{
      .children = {ui::Padding{.padding = ui::EdgeInsets::all(kButtonMargin),
                               .child = ui::FloatingActionButton{.icon = !shown || shown->level() == 0 ? ui::icons::favorite : ui::icons::undo,
                                                                 .onPressed = mark,
                                                                 .tooltip = "Mark remembered.",
                                                                 .shortcut = keyLabelOf(Command::Mark)}},
                   ui::Padding{.padding = ui::EdgeInsets::all(kButtonMargin),
                               .child = ui::FloatingActionButton{.icon = ui::icons::stop,
                                                                 .onPressed = stop,
                                                                 .tooltip = "Stop play",
                                                                 .shortcut = keyLabelOf(Command::Stop)}}},
      .mainAxisSize = ui::MainAxisSize::Min};
  return ui::Shortcuts{
      .bindings = {bind(Command::Mark, mark), bind(Command::Stop, stop), bind(Command::RepeatClip, repeat),
                   bind(Command::Slower, slower), bind(Command::Faster, faster), bind(Command::NormalSpeed, normalSpeed)},
      .autofocus = true,
      .child = ui::Container{
          .color = ui::colors::black,
          .child = ui::Stack{
              .children = {texts,
                           ui::Positioned{.top = 8, .right = 12, .child = counter},
                           ui::Positioned{.left = 0, .right = 0, .bottom = 0, .child = foot(c.soundFailure, label)},
                           ui::Positioned{.right = 0, .bottom = 0, .child = buttons}},
              .expand = true}}};
}

}  // namespace lirra

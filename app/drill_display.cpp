#include "app/drill_display.h"

#include <string>

#include "app/dropped_failure.h"
#include "app/key_table.h"
#include "app/list_screen.h"
#include "app/playback_speed.h"
#include "ui/ui.h"

namespace lirra {
namespace {

constexpr ui::Color kLabelGrey{0xFF444444};
constexpr float kButtonMargin = 10;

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
  const SentenceModel& sentence = *c.currentSentence;
  const float size = drillLetterSize(ui::windowSize(context).width);
  const ui::TextStyle label{.weight = 700, .color = kLabelGrey};
  const ui::Widget pronounce =
      sentence.pronounce().empty()
          ? ui::Widget(ui::SizedBox{.height = 1})
          : ui::Widget(ui::Text{.text = sentence.pronounce(),
                                .style = {.size = size * 2 / 3, .weight = 700, .color = c.pronounceColor},
                                .align = ui::TextAlign::Center});
  auto mark = [controller = controller] { dropping("Mark", [&] { controller->markCurrent(); }); };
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
  ui::Widget counter = ui::Text{.text = std::to_string(c.remainingRounds) + "," + std::to_string(sentence.id()), .style = label};
  if (c.speedTenths != kNormalSpeed) {
    counter = ui::Row{.children = {ui::Text{.text = speedLabel(c.speedTenths), .style = label}, ui::SizedBox{.width = 12}, counter},
                      .mainAxisSize = ui::MainAxisSize::Min};
  }
  const ui::Widget buttons = ui::Row{
      .children = {ui::Padding{.padding = ui::EdgeInsets::all(kButtonMargin),
                               .child = ui::FloatingActionButton{.icon = sentence.level() == 0 ? ui::icons::favorite : ui::icons::undo,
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
                           ui::Positioned{.left = 12, .bottom = 8, .child = ui::Text{.text = kVersionLabel, .style = label}},
                           ui::Positioned{.right = 0, .bottom = 0, .child = buttons}},
              .expand = true}}};
}

}  // namespace lirra

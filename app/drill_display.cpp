/*
 * Builds the drill's screen anew from the controller's present state and keeps nothing between
 * builds. The two texts, the counter, the version label, a sound failure if there is one, and the
 * buttons become layers of one stack. The commands are closures made once per build; Mark and Stop
 * go to both a button and a key, so the two ways do the same thing, while the other four are
 * reached by key alone.
 */
#include "app/drill_display.h"

#include <string>
#include <vector>

#include "app/dropped_failure.h"
#include "app/key_table.h"
#include "app/list_screen.h"
#include "app/playback_speed.h"
#include "app/sound_failure_line.h"
#include "ui/ui.h"

namespace lirra {
namespace {

constexpr ui::Color kLabelGrey{0xFF444444};
constexpr float kButtonMargin = 10;

}  // namespace

// With `sideOrder` 0 the upper text sweeps in from the start and the lower one stays hidden until
// `playStep` is 2, when both use the sweep colours. The result refers to a list inside the
// controller, so it must not be kept beyond the controller's life.
const std::vector<ui::Color>& upperColors(const MyHomePageState& c) {
  return c.sideOrder == 0 || c.playStep == 2 ? c.sweepColors : c.hiddenColors;
}

// The mirror of `upperColors`: with `sideOrder` 1 this side is the one shown first.
const std::vector<ui::Color>& lowerColors(const MyHomePageState& c) {
  return c.sideOrder == 1 || c.playStep == 2 ? c.sweepColors : c.hiddenColors;
}

// Scales in proportion to the width: 600 gives 40 and 300 gives 20.
float drillLetterSize(float width) { return 40 * width / 600; }

ui::Widget DrillDisplay::build(ui::BuildContext& context) const {
  // Borrowed for this build only. The closures below run later, so they copy the shared pointer
  // instead, which keeps the controller alive for as long as a button or key can call them.
  const MyHomePageState& c = *controller;
  // The sentence whose texts this build shows: its pronunciation, number and mark go with them,
  // and Mark, whenever the learner presses it, marks this one, though the drill may have gone on
  // to the next sentence before the display shows it.
  const std::shared_ptr<SentenceModel> shown = c.shownSentence;
  const float size = drillLetterSize(ui::windowSize(context).width);
  const ui::TextStyle label{.weight = 700, .color = kLabelGrey};
  // Before the first sentence is shown there is no model to ask; the empty string then takes the
  // same path as a sentence without a pronunciation, and a one-pixel box stands in for the line.
  const std::string pronunciation = shown ? shown->pronounce() : std::string();
  const ui::Widget pronounce =
      pronunciation.empty()
          ? ui::Widget(ui::SizedBox{.height = 1})
          : ui::Widget(ui::Text{.text = pronunciation,
                                .style = {.size = size * 2 / 3, .weight = 700, .color = c.pronounceColor},
                                .align = ui::TextAlign::Center});
  // `shown` may be null here, before the first sentence; `markSentence` returns at once in that
  // case, so the button needs no disabled state.
  auto mark = [controller = controller, shown] { dropping("Mark", [&] { controller->markSentence(shown); }); };
  auto stop = [controller = controller] { dropping("Stop", [&] { controller->stopDrill(); }); };
  auto repeat = [controller = controller] { dropping("Repeat", [&] { controller->repeatClip(); }); };
  auto slower = [controller = controller] { dropping("Slower", [&] { controller->slower(); }); };
  auto faster = [controller = controller] { dropping("Faster", [&] { controller->faster(); }); };
  auto normalSpeed = [controller = controller] { dropping("Normal speed", [&] { controller->normalSpeed(); }); };
  // The upper text is `firstText` and the lower `secondText` whichever side is played first; the
  // order of play changes the colours, not the places.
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
  // The new row takes a copy of the plain counter as its last child before it replaces it. With
  // two rounds left and sentence 7 shown, that counter reads "2,7".
  if (c.speedTenths != kNormalSpeed) {
    counter = ui::Row{.children = {ui::Text{.text = speedLabel(c.speedTenths), .style = label}, ui::SizedBox{.width = 12}, counter},
                      .mainAxisSize = ui::MainAxisSize::Min};
  }
  // The icon tells what a press will do: the heart for an unmarked sentence or none, undo for a
  // marked one. The shortcut labels come from the same commands that are bound to keys below, so a
  // changed key changes its label too.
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
  // The order in this vector is the order in the stack. The failure line is optional, so the
  // buttons are pushed separately after it and come last either way.
  std::vector<ui::Widget> layers{texts, ui::Positioned{.top = 8, .right = 12, .child = counter},
                                 ui::Positioned{.left = 12, .bottom = 8, .child = ui::Text{.text = kVersionLabel, .style = label}}};
  // What keeps a play from being heard, where the list says it: above the room of the buttons.
  if (!c.soundFailure.empty()) {
    // Left and right are both 0, so the line has the full width of the window to itself.
    layers.push_back(ui::Positioned{.left = 0, .right = 0, .bottom = ui::Scaffold::kFloatingButtonRoom,
                                    .child = soundFailureLine(c.soundFailure)});
  }
  layers.push_back(ui::Positioned{.right = 0, .bottom = 0, .child = buttons});
  // The bindings hold the very closures given to the buttons, so the Mark key also marks the
  // sentence this build shows. Repeat and the three speed commands have no button here.
  return ui::Shortcuts{
      .bindings = {bind(Command::Mark, mark), bind(Command::Stop, stop), bind(Command::RepeatClip, repeat),
                   bind(Command::Slower, slower), bind(Command::Faster, faster), bind(Command::NormalSpeed, normalSpeed)},
      .autofocus = true,
      .child = ui::Container{
          .color = ui::colors::black,
          .child = ui::Stack{.children = std::move(layers), .expand = true}}};
}

}  // namespace lirra

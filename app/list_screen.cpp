#include "app/list_screen.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/dropped_failure.h"
#include "app/key_table.h"
#include "app/playback_speed.h"
#include "app/sound_failure_line.h"
#include "async/detach.h"
#include "ui/runtime.h"
#include "ui/ui.h"

namespace lirra {
namespace {

constexpr float kMessageMargin = 24;

constexpr ui::Color kDamageRed{0xFF8E1B1B};

// What start-up found damaged in the saved marks, on a dark red band with a button that puts it
// away; until then it stays for the session, whatever else the screen does.
ui::Widget damageBanner(const std::string& damage, std::function<void()> dismiss) {
  return ui::Container{
      .padding = {.left = 16, .top = 6, .right = 8, .bottom = 6},
      .color = kDamageRed,
      .child = ui::Row{.children = {ui::Expanded{.child = ui::Text{.text = damage, .style = {.color = ui::colors::white}}},
                                    ui::SizedBox{.width = 8},
                                    ui::TextButton{.label = "Dismiss",
                                                   .onPressed = std::move(dismiss),
                                                   .color = ui::colors::white,
                                                   .tooltip = "Put this message away"}}}};
}

// The body with, across its foot, what start-up found damaged in the saved marks (until it is
// dismissed) and a failure of the last play as a dark line: the line stays until a play starts,
// so the learner can read it at leisure. Both stand above the floating button, which would cover
// their end. The body keeps its place in the tree either way, and with it the list's scroll
// offset.
ui::Widget withFootLines(ui::Widget body, const std::string& damage, std::function<void()> dismissDamage,
                         const std::string& failure) {
  std::vector<ui::Widget> parts{ui::Expanded{.child = std::move(body)}};
  if (!damage.empty()) parts.push_back(damageBanner(damage, std::move(dismissDamage)));
  if (!failure.empty()) {
    parts.push_back(soundFailureLine(failure));
  }
  if (!damage.empty() || !failure.empty()) parts.push_back(ui::SizedBox{.height = ui::Scaffold::kFloatingButtonRoom});
  return ui::Column{.children = std::move(parts), .crossAxisAlignment = ui::CrossAxisAlignment::Stretch};
}

// A loaded list and the number of the load that produced it.
struct Loaded {
  std::uint64_t load = 0;
  SentenceList rows;
};

async::Future<Loaded> numbered(std::uint64_t load, async::Future<SentenceList> rows) {
  // Awaited on a statement of its own: the compiler mishandles co_await inside a braced
  // initialiser.
  SentenceList loaded = co_await rows;
  Loaded result;
  result.load = load;
  result.rows = std::move(loaded);
  co_return result;
}

class ListScreenView final : public ui::State<ListScreen> {
 public:
  ui::Widget build(ui::BuildContext&) override {
    MyHomePageState& c = *widget().controller;
    const std::uint64_t load = ++loads_;
    // Loaded before the bar is made: the load counts the grade whose progress the bar shows.
    async::Future<SentenceList> rows = c._fetch();
    const std::optional<GradeProgress> progress = c.progressOf(c.grade);
    return ui::Shortcuts{
        .bindings = {bind(Command::PlayHighlighted, [this] { playHighlighted(); }),
                     bind(Command::MarkHighlighted, [this] { markHighlighted(); }),
                     bind(Command::RandomPlay, [this] { randomPlay(); }),
                     bind(Command::Grade0, [this] { setGrade(0); }),
                     bind(Command::Grade1, [this] { setGrade(1); }),
                     bind(Command::Synchronize, [this] { synchronize(); }),
                     bind(Command::Slower, [this] { setSpeed("Slower", &MyHomePageState::slower); }),
                     bind(Command::Faster, [this] { setSpeed("Faster", &MyHomePageState::faster); }),
                     bind(Command::NormalSpeed, [this] { setSpeed("Normal speed", &MyHomePageState::normalSpeed); })},
        .autofocus = true,
        .child = ui::Scaffold{
            .appBar = ui::AppBar{.leading = ui::Builder{[](ui::BuildContext& inner) -> ui::Widget {
                                   return ui::IconButton{.icon = ui::icons::account_circle_rounded,
                                                         .onPressed = [&inner] { ui::ScaffoldControl::of(inner).openDrawer(); },
                                                         .color = ui::colors::white};
                                 }},
                                 .title = widget().title + " " + std::to_string(c.grade),
                                 .titleNote = progress ? progressText(*progress) : std::string(),
                                 .actions = {{.label = "Synchronize",
                                              .onSelected = [this] { synchronize(); },
                                              .shortcut = keyLabelOf(Command::Synchronize)}},
                                 .trailing = speedButton(c.speedTenths)},
            .body = withFootLines(ui::FutureView<Loaded>{.future = numbered(load, std::move(rows)),
                                                         .builder = [this](ui::BuildContext&, const ui::AsyncSnapshot<Loaded>& s) {
                                                           return body(s);
                                                         }},
                                  c.storeDamage, [controller = widget().controller] { controller->dismissStoreDamage(); },
                                  c.soundFailure),
            .floatingActionButton = ui::FloatingActionButton{.icon = ui::icons::play_arrow,
                                                             .onPressed = [this] { randomPlay(); },
                                                             .tooltip = "Random play",
                                                             .shortcut = keyLabelOf(Command::RandomPlay)},
            .drawer = ui::Builder{[this](ui::BuildContext& inner) -> ui::Widget { return drawer(inner); }}}};
  }

 private:
  // The actions below act on the boxes: before start-up has opened them, or when it could not,
  // there is nothing to act on, and the screen says why already.
  bool boxesOpen() const { return widget().controller->boxesOpen(); }

  void randomPlay() {
    if (!boxesOpen()) return;
    dropping("Random play", [this] { widget().controller->randomPlay(); });
  }

  void setGrade(int g) {
    if (!boxesOpen()) return;
    dropping("Grade " + std::to_string(g), [&] { widget().controller->setGrade(g); });
  }

  void setSpeed(const char* action, void (MyHomePageState::*change)()) {
    dropping(action, [&] { (*widget().controller.*change)(); });
  }

  // The speed as the bar shows it, a button that opens the menu of speeds below itself.
  ui::Widget speedButton(int tenths) {
    return ui::Builder{[this, tenths](ui::BuildContext& button) -> ui::Widget {
      return ui::TextButton{.label = speedLabel(tenths),
                            .onPressed = [this, &button, tenths] { openSpeedMenu(button, tenths); },
                            .color = ui::themeOf(button).onPrimary,
                            .tooltip = "Playback speed",
                            .shortcut = keyLabelOf(Command::Slower) + " slower, " + keyLabelOf(Command::Faster) + " faster, " +
                                        keyLabelOf(Command::NormalSpeed) + " " + speedLabel(kNormalSpeed)};
    }};
  }

  void openSpeedMenu(ui::BuildContext& button, int current) {
    std::vector<ui::MenuEntry> entries;
    for (int tenths = kSlowestSpeed; tenths <= kFastestSpeed; ++tenths) {
      entries.push_back({.label = speedLabel(tenths),
                         .icon = tenths == current ? ui::icons::check : ui::IconData{},
                         .shortcut = tenths == kNormalSpeed ? keyLabelOf(Command::NormalSpeed) : ""});
    }
    const ui::Rect at = button.node().globalRect();
    // The menu outlives this screen when a drill replaces it meanwhile; the controller does not.
    ui::showMenu(button, {at.x, at.bottom()}, std::move(entries))
        .subscribe(button.runtime().loop().ref(), [controller = widget().controller](const async::Future<int>& chosen) {
          if (chosen.hasError() || chosen.get() < 0) return;
          dropping("Playback speed", [&] { controller->setSpeed(kSlowestSpeed + chosen.get()); });
        });
  }

  void synchronize() {
    if (!boxesOpen()) return;
    ui::Navigator::of(context()).popToHome();
    auto controller = widget().controller;
    dropping("Synchronize", [&] { async::detach(controller->syncString()); });
  }

  // The highlighted row's sentence; null when no shown row is highlighted.
  std::shared_ptr<SentenceModel> highlighted() const {
    const int i = widget().controller->selectedIndex;
    if (i < 0 || static_cast<std::size_t>(i) >= rows_.size()) return nullptr;
    return rows_[static_cast<std::size_t>(i)];
  }

  void play(int i, const std::shared_ptr<SentenceModel>& record) {
    dropping("Play", [&] { widget().controller->tapSentence(i, record); });
  }

  void playHighlighted() {
    if (auto record = highlighted()) play(widget().controller->selectedIndex, record);
  }

  void markHighlighted() {
    if (auto record = highlighted()) dropping("Mark", [&] { widget().controller->swipeSentence(record); });
  }

  ui::Widget drawer(ui::BuildContext& inner) {
    auto grade = [this, &inner](int g) -> ui::Widget {
      ui::Widget progress;
      if (const auto counted = widget().controller->progressOf(g)) {
        progress = ui::Column{.children = {ui::Text{.text = progressText(*counted),
                                                    .style = {.size = 14, .color = ui::colors::black54},
                                                    .key = "progress " + std::to_string(g)},
                                           ui::SizedBox{.height = 6}, ProgressBar{.progress = *counted}},
                              .crossAxisAlignment = ui::CrossAxisAlignment::Stretch,
                              .mainAxisSize = ui::MainAxisSize::Min};
      }
      return ui::ListRow{.title = ui::Text{.text = "Grade " + std::to_string(g)},
                         .subtitle = std::move(progress),
                         .trailing = ui::Text{.text = keyLabelOf(g == 0 ? Command::Grade0 : Command::Grade1),
                                              .style = {.size = 14, .color = ui::colors::black54}},
                         .onTap = [this, &inner, g] {
                           setGrade(g);
                           ui::ScaffoldControl::of(inner).closeDrawer();
                         }};
    };
    return ui::Drawer{.child = ui::Column{.children = {ui::DrawerHeader{.color = ui::colors::blue,
                                                                        .child = ui::Text{.text = std::string("Lirra ") + kVersionLabel,
                                                                                          .style = {.size = 24, .color = ui::colors::white}}},
                                                       grade(0), grade(1)},
                                          .crossAxisAlignment = ui::CrossAxisAlignment::Stretch}};
  }

  ui::Widget body(const ui::AsyncSnapshot<Loaded>& snapshot) {
    MyHomePageState& c = *widget().controller;
    if (!snapshot.hasData()) {
      rows_.clear();
      // A store that could not be opened will not bring the list: the reason stands where the
      // loading text would.
      const std::string text = c.storeFailure.empty() ? kLoadingText + std::to_string(c.importProgress) : c.storeFailure;
      return ui::Center{.child = ui::Padding{.padding = ui::EdgeInsets::all(kMessageMargin),
                                             .child = ui::Text{.text = text, .align = ui::TextAlign::Center}}};
    }
    // A load started after the last swipe already shows the swiped rows in their new groups.
    if (snapshot.data->load > swipedDuringLoad_) swiped_.clear();
    rows_.clear();
    for (const auto& record : snapshot.data->rows) {
      if (!swiped_.contains(record.get())) rows_.push_back(record);
    }
    // The last row can scroll up out from under the floating button.
    return ui::ListView{.itemCount = static_cast<int>(rows_.size()),
                        .itemBuilder = [this](ui::BuildContext&, int i) { return row(i); },
                        .padding = {.bottom = ui::Scaffold::kFloatingButtonRoom},
                        .highlighted = c.selectedIndex,
                        .onHighlight = [this](int i) { widget().controller->highlightSentence(i); },
                        .autofocus = true,
                        .key = "sentences"};
  }

  ui::Widget row(int i) {
    const std::shared_ptr<SentenceModel> record = rows_[static_cast<std::size_t>(i)];
    const bool selected = i == widget().controller->selectedIndex;
    const float scale = selected ? 2 : 1;
    const ui::Color iconColor = i < kPickedRows ? ui::colors::teal : record->level() == 0 ? ui::colors::orange : ui::colors::blue;
    return ui::Dismissible{
        .key = std::to_string(record->id()),
        .background = ui::Container{.padding = ui::EdgeInsets::symmetric(20, 0),
                                    .color = ui::colors::red,
                                    .alignment = ui::Alignment::centerRight(),
                                    .child = ui::Icon{.icon = ui::icons::delete_forever, .color = ui::colors::white}},
        .child = ui::Card{.color = selected ? ui::colors::orange : ui::colors::white,
                          .child = ui::ListRow{.leading = ui::Icon{.icon = rowIcon(i, record->level()), .size = 32, .color = iconColor},
                                                .title = ui::Text{.text = record->name(), .style = {.size = 16, .weight = 700}, .textScale = scale},
                                                .subtitle = ui::Text{.text = record->pronounce() + "\n" + record->value(),
                                                                     .style = {.size = 14, .color = ui::colors::black54},
                                                                     .textScale = scale},
                                                .trailing = ui::Text{.text = std::to_string(record->id()), .style = {.size = 14, .weight = 700}},
                                                .isThreeLine = true,
                                                .onTap = [this, i, record] { play(i, record); }}},
        .onDismissed = [this, record](ui::DismissDirection) {
          swiped_.insert(record.get());
          swipedDuringLoad_ = loads_;
          dropping("Swipe", [&] { widget().controller->swipeSentence(record); });
        }};
  }

  std::uint64_t loads_ = 0;
  std::uint64_t swipedDuringLoad_ = 0;
  std::set<const SentenceModel*> swiped_;
  SentenceList rows_;
};

}  // namespace

ui::IconData rowIcon(int position, std::int64_t level) {
  if (position < kPickedRows) return ui::icons::run_circle;
  return level == 0 ? ui::icons::new_label : ui::icons::mark_email_read_rounded;
}

std::string progressText(const GradeProgress& progress) {
  return std::to_string(progress.remembered) + " of " + std::to_string(progress.total) + " remembered";
}

ui::Widget ProgressBar::build(ui::BuildContext&) const {
  // Shares of the track's width; an empty share is left out, as a flex of 0 would count as 1.
  std::vector<ui::Widget> shares;
  const int left = progress.total - progress.remembered;
  if (progress.remembered > 0) {
    shares.push_back(ui::Expanded{.flex = progress.remembered, .child = ui::Container{.height = kHeight, .color = kFill}});
  }
  if (left > 0) shares.push_back(ui::Expanded{.flex = left, .child = ui::SizedBox{.height = kHeight}});
  return ui::Container{.height = kHeight,
                       .color = kFill.withAlpha(0x40),
                       .radius = kHeight / 2,
                       .child = ui::ClipRect{.radius = kHeight / 2, .child = ui::Row{.children = std::move(shares)}}};
}

std::unique_ptr<ui::StateBase> ListScreen::createState() { return std::make_unique<ListScreenView>(); }

}  // namespace lirra

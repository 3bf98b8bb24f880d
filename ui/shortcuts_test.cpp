/*
 * Sends keys through whole widget trees and checks who takes them: the page's shortcuts, a text
 * field, a dialog or a list. Bindings write a line to a Log when they run, so an entry that is
 * missing tells as much as one that is there. The page tests empty the log at each check; the list
 * tests also read the highlight from the widget's state and its place from the laid-out text. The
 * last two tests cover key labels and the tooltips that show them.
 */
#include "ui/shortcuts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/runtime.h"
#include "ui/testing/harness.h"
#include "ui/ui.h"

namespace ui {
namespace {

using namespace std::chrono_literals;
using testing::byKey;
using testing::byText;
using testing::byTooltip;
using testing::byType;
using testing::Harness;

using Log = std::vector<std::string>;

// Makes a binding that appends entry to the log when it runs. The log is captured by reference and
// must outlive the tree; the entry is copied.
Shortcut logs(Log& log, std::vector<KeyCombination> keys, std::string entry, bool repeats = false) {
  return Shortcut{.keys = std::move(keys), .onInvoke = [&log, entry] { log.push_back(entry); }, .repeats = repeats};
}

// A page with shortcuts around a text field that has shortcuts of its own, and a button that
// opens a dialog with its own shortcuts and field.
struct Page {
  // A pointer, so that copies of this description write to the same log.
  Log* log;
  std::shared_ptr<TextEditingController> field;
  std::shared_ptr<TextEditingController> dialogField;
  Widget build(BuildContext&) const {
    Log& l = *log;
    // A local copy that the callbacks below can capture by value: they run after build has
    // returned, and naming the member there would capture this instead.
    auto dialogField = this->dialogField;
    // Ctrl+M is bound here and around the field, Enter here and in the dialog, each with its own
    // entry, so the log tells which binding got the key. Only Down repeats.
    return Shortcuts{
        .bindings = {logs(l, {{KeyCode::R}}, "page R"), logs(l, {{KeyCode::M, kControl}}, "page Ctrl+M"),
                     logs(l, {{KeyCode::Enter}}, "page Enter"), logs(l, {{KeyCode::Down}}, "page Down", true),
                     logs(l, {{KeyCode::BracketLeft}}, "page [")},
        .autofocus = true,
        .child = Column{
            .children = {Shortcuts{.bindings = {logs(l, {{KeyCode::M, kControl}}, "field Ctrl+M")},
                                   .child = TextField{.controller = field, .key = "page field"}},
                         Builder{.build = [&l, dialogField](BuildContext& c) -> Widget {
                           return TextButton{.label = "Open", .onPressed = [&l, &c, dialogField] {
                             showDialog(c, [&l, dialogField](BuildContext& inner) -> Widget {
                               // With autofocus the dialog answers keys before its field has been
                               // tapped. Escape closes it only through this binding's own call to
                               // pop, so that step tests the shortcuts too.
                               return Shortcuts{
                                   .bindings = {logs(l, {{KeyCode::Enter}}, "dialog Enter"),
                                                Shortcut{.keys = {{KeyCode::Escape}}, .onInvoke = [&inner] { Navigator::of(inner).pop(); }}},
                                   .autofocus = true,
                                   .child = AlertDialog{.title = "Dialog",
                                                        .content = TextField{.controller = dialogField, .key = "dialog field"}}};
                             });
                           }};
                         }}}}};
  }
};

// The order of the members matters: the harness is built from the log and the controllers, so they
// come before it, and they are destroyed after it, once no callback can write to the log.
struct PageTest : ::testing::Test {
  Log log;
  std::shared_ptr<TextEditingController> field = std::make_shared<TextEditingController>();
  std::shared_ptr<TextEditingController> dialogField = std::make_shared<TextEditingController>();
  Harness h{MaterialApp{.home = Page{&log, field, dialogField}}, {600, 400}};

  // A key pressed as a user presses it: with its text, when it makes any.
  void press(KeyCode key, std::uint8_t modifiers = 0, const std::string& text = "") {
    // The key goes down before its text arrives, so shortcuts see the key first. The text is sent
    // even when a shortcut used the key; it is the view's task to keep it out of a field without
    // focus.
    h.send(KeyEvent{.key = key, .down = true, .modifiers = modifiers});
    if (!text.empty()) h.type(text);
    h.send(KeyEvent{.key = key, .down = false, .modifiers = modifiers});
  }
  // Hands over the entries and leaves the log empty for the next step.
  Log taken() { return std::exchange(log, {}); }
};

TEST_F(PageTest, KeysGoFromTheFocusUpToTheNearestShortcutAndTypedLettersStayInTheField) {
  // Nothing focused: the page's shortcuts take the focus and the keys.
  press(KeyCode::R, 0, "r");
  press(KeyCode::R, kShift, "R");
  press(KeyCode::Enter);
  press(KeyCode::BracketLeft, 0, "[");
  EXPECT_EQ(taken(), (Log{"page R", "page Enter", "page ["})) << "Shift+R is another combination";

  // A held key repeats only where the binding says so.
  h.send(KeyEvent{.key = KeyCode::R, .repeat = true});
  // The R before it matched its binding too, but was swallowed, so only Down is logged.
  h.send(KeyEvent{.key = KeyCode::Down, .repeat = true});
  EXPECT_EQ(taken(), (Log{"page Down"}));

  // From here on a key starts at the field, then reaches the shortcuts around it, then those of
  // the page.
  h.tap(byKey("page field"));
  press(KeyCode::R, 0, "r");
  press(KeyCode::Space, 0, " ");
  press(KeyCode::Digit1, 0, "1");
  // R and [ are bound on the page, Space and 1 are not: all four end up in the text alike.
  press(KeyCode::BracketLeft, 0, "[");
  EXPECT_EQ(field->text(), "r 1[");
  EXPECT_EQ(taken(), Log{}) << "typed into the field, not shortcuts";

  // Ctrl+M types nothing, so it goes up from the field and stops at the inner binding. Enter has
  // no binding there and goes on to the page.
  press(KeyCode::M, kControl);
  press(KeyCode::Enter);
  press(KeyCode::Left);
  EXPECT_EQ(taken(), (Log{"field Ctrl+M", "page Enter"})) << "the nearest binding wins; the field keeps its arrows";
  // The caret stood at 4 after four characters, and Left moved it back by one.
  EXPECT_EQ(field->selection(), TextSelection::caret(3));
}

TEST_F(PageTest, OnlyTheTopMostLayerTakesTheKeyboard) {
  h.tap(byKey("page field"));
  // One letter is there first, so a key that leaked through to the page's field would show as a
  // longer text.
  h.type("a");
  h.tap(byText("Open"));
  ASSERT_TRUE(h.exists(byText("Dialog")));

  press(KeyCode::B, 0, "b");
  press(KeyCode::R, 0, "r");
  // B is bound nowhere and R only on the page, so neither may log anything; Enter is bound in both
  // layers and must log the dialog's entry alone.
  press(KeyCode::Enter);
  EXPECT_EQ(field->text(), "a") << "the page's field is under the dialog";
  EXPECT_EQ(dialogField->text(), "") << "the dialog's field has no focus";
  EXPECT_EQ(taken(), (Log{"dialog Enter"}));

  h.tap(byKey("dialog field"));
  press(KeyCode::C, 0, "c");
  // Now the field has the focus, and Enter passes from it up to the dialog's binding.
  press(KeyCode::Enter);
  EXPECT_EQ(dialogField->text(), "c");
  EXPECT_EQ(taken(), (Log{"dialog Enter"}));

  press(KeyCode::Escape);
  EXPECT_FALSE(h.exists(byText("Dialog")));
  press(KeyCode::R, 0, "r");
  EXPECT_EQ(taken(), (Log{"page R"})) << "the page takes the keyboard back";
  // The r was a shortcut and not text: the focus went to the page's shortcuts, not back to its
  // field.
  EXPECT_EQ(field->text(), "a");
}

// A list of 50 rows, 50 pixels high (the list guesses 56 before it measures), with a highlight
// that the keys move.
struct HighlightList {
  bool takesKeys = true;
  Log* log;
  EdgeInsets padding;
  static std::unique_ptr<StateBase> createState();
};
class HighlightListState : public State<HighlightList> {
 public:
  // -1 means that no row is highlighted yet; the first Up or Down then goes to row 0.
  int highlighted = -1;
  // Each call of onHighlight is noted, so a key that moves nothing can be told from one that sets
  // the same row again.
  std::vector<int> moves;
  Widget build(BuildContext&) override {
    // Stays empty when takesKeys is false, which makes the list leave the keys alone.
    std::function<void(int)> onHighlight;
    if (widget().takesKeys) {
      onHighlight = [this](int row) {
        moves.push_back(row);
        setState([&] { highlighted = row; });
      };
    }
    // Down is bound above the list as well: it reaches the log only if the list lets it pass.
    return Shortcuts{.bindings = {logs(*widget().log, {{KeyCode::Down}}, "page Down")},
                     .autofocus = true,
                     .child = ListView{.itemCount = 50,
                                       .itemBuilder = [this](BuildContext&, int i) -> Widget {
                                         // The highlight shows in the text itself ("> row 11"), so
                                         // the tests can find the row and measure it by its text.
                                         return SizedBox{.height = 50,
                                                         .child = Text{.text = (i == highlighted ? "> row " : "row ") + std::to_string(i)}};
                                       },
                                       .padding = widget().padding,
                                       .highlighted = highlighted,
                                       .onHighlight = onHighlight,
                                       .autofocus = true,
                                       .key = "list"}};
  }
};
std::unique_ptr<StateBase> HighlightList::createState() { return std::make_unique<HighlightListState>(); }

TEST(HighlightListTest, KeysMoveTheHighlightAndKeepItInView) {
  Log log;
  Harness h(HighlightList{.log = &log}, {400, 300});
  // The casts hold because the finder matches only nodes whose widget is a HighlightList, and its
  // createState makes only this state.
  auto& state = static_cast<HighlightListState&>(static_cast<StatefulNode<HighlightList>&>(h.find(byType<HighlightList>())).state());
  const Rect list = h.rectOf(byKey("list"));
  // Both edges count: a row's text cut off at the top or the bottom is not in view.
  auto inView = [&](int row) {
    const Rect r = h.rectOf(byText("> row " + std::to_string(row)));
    return r.y >= list.y && r.bottom() <= list.bottom();
  };

  struct Step {
    KeyCode key;
    int highlighted;
  };
  // Six rows fit the window: a page moves by five, keeping one row of the page before.
  const std::vector<Step> steps = {{KeyCode::Up, 0},       {KeyCode::Down, 1},     {KeyCode::End, 49},
                                   {KeyCode::PageUp, 44},  {KeyCode::Home, 0},     {KeyCode::Up, 0},
                                   {KeyCode::PageDown, 5}, {KeyCode::PageDown, 10}, {KeyCode::Down, 11}};
  // Each step starts where the one before ended: Page Up from 49 gives 44, and two Page Downs from
  // 0 give 5 and 10.
  for (const Step& step : steps) {
    h.key(step.key);
    EXPECT_EQ(state.highlighted, step.highlighted) << keyLabel({step.key});
    EXPECT_TRUE(inView(step.highlighted)) << keyLabel({step.key});
  }
  // Nine keys make eight moves, since the second Up finds the highlight on row 0 already.
  EXPECT_EQ(state.moves.size(), steps.size() - 1) << "Up on the first row moves nothing";
  EXPECT_TRUE(log.empty()) << "the list took every key";

  // Scrolled away with the wheel, a key brings the highlight back into view.
  h.wheel(byKey("list"), 1000);
  // The row must be gone first, or the check after the key would pass without any scrolling.
  ASSERT_FALSE(h.exists(byText("> row 11")));
  h.key(KeyCode::Down);
  EXPECT_TRUE(inView(12));

  // Without onHighlight the list takes no keys: they go on to the shortcuts above it.
  Harness plain(HighlightList{.takesKeys = false, .log = &log}, {400, 300});
  plain.key(KeyCode::Down);
  // Both lists share the log, so the single entry also shows that the first list used up its last
  // Down.
  EXPECT_EQ(log, Log{"page Down"});
}

// A padded list brings the highlight into view inside its padding, where the list may lie under
// something else (a floating button over its foot).
TEST(HighlightListTest, TheHighlightComesIntoViewInsideThePadding) {
  Log log;
  // The padding leaves 300 - 20 - 88 = 192 pixels, from 20 to 212: room for three whole rows. Row
  // 3 spans 170 to 220, so it is the first that makes the list scroll.
  const EdgeInsets padding{.top = 20, .bottom = 88};
  Harness h(HighlightList{.log = &log, .padding = padding}, {400, 300});
  const Rect list = h.rectOf(byKey("list"));
  auto inside = [&](int row) {
    const Rect r = h.rectOf(byText("> row " + std::to_string(row)));
    return r.y >= list.y + padding.top && r.bottom() <= list.bottom() - padding.bottom;
  };
  // The first Down goes from no highlight to row 0. End and Home then check the bottom and the top
  // padding with the longest jumps.
  const std::vector<std::pair<KeyCode, int>> steps = {{KeyCode::Down, 0}, {KeyCode::Down, 1}, {KeyCode::Down, 2},
                                                      {KeyCode::Down, 3}, {KeyCode::Down, 4}, {KeyCode::End, 49},
                                                      {KeyCode::Up, 48},  {KeyCode::Home, 0}};
  for (const auto& [key, row] : steps) {
    h.key(key);
    EXPECT_TRUE(inside(row)) << keyLabel({key}) << " to row " << row;
  }
}

// A page that took the focus while its list was still loading: once the list is there, the arrows
// are the list's.
struct LoadingPage {
  Log* log;
  static std::unique_ptr<StateBase> createState();
};
class LoadingPageState : public State<LoadingPage> {
 public:
  bool loaded = false;
  int highlighted = -1;
  Widget build(BuildContext&) override {
    Widget body = Text{.text = "Loading..."};
    // The list asks for autofocus too, but it appears only after the shortcuts around it have
    // taken the focus.
    if (loaded) {
      body = ListView{.itemCount = 5,
                      .itemBuilder = [](BuildContext&, int i) -> Widget { return Text{.text = "row " + std::to_string(i)}; },
                      .highlighted = highlighted,
                      .onHighlight = [this](int row) { setState([&] { highlighted = row; }); },
                      .autofocus = true};
    }
    // L ends the loading, so the test can choose when the list appears.
    return Shortcuts{.bindings = {logs(*widget().log, {{KeyCode::Down}}, "page Down"),
                                  Shortcut{.keys = {{KeyCode::L}}, .onInvoke = [this] { setState([&] { loaded = true; }); }}},
                     .autofocus = true,
                     .child = std::move(body)};
  }
};
std::unique_ptr<StateBase> LoadingPage::createState() { return std::make_unique<LoadingPageState>(); }

TEST(LoadingPageTest, AListBuiltAfterThePageTookTheFocusTakesTheArrows) {
  Log log;
  Harness h(LoadingPage{.log = &log}, {400, 300});
  auto& state = static_cast<LoadingPageState&>(static_cast<StatefulNode<LoadingPage>&>(h.find(byType<LoadingPage>())).state());
  // This key does more than log: it gives the focus to the page's shortcuts while there is no
  // list.
  h.key(KeyCode::Down);
  EXPECT_EQ(log, Log{"page Down"}) << "no list yet: the page takes the key";
  h.key(KeyCode::L);
  ASSERT_TRUE(h.exists(byText("row 0")));
  h.key(KeyCode::Down);
  h.key(KeyCode::Down);
  // The first Down went to row 0 and the second to row 1; had the page kept the focus, both would
  // be in the log.
  EXPECT_EQ(state.highlighted, 1);
  EXPECT_EQ(log, Log{"page Down"});
}

TEST(KeyLabelTest, NamesKeysAsTheUserReadsThem) {
  // The overload for lists calls the one for a single combination, so these cases test both.
  const std::vector<std::pair<std::vector<KeyCombination>, std::string>> cases = {
      {{{KeyCode::R}}, "R"},
      {{{KeyCode::S, kControl}}, "Ctrl+S"},
      {{{KeyCode::Digit1, kControl}}, "Ctrl+1"},
      {{{KeyCode::Escape}, {KeyCode::S}}, "Esc, S"},
      {{{KeyCode::PageDown}}, "Page Down"},
      {{{KeyCode::Enter}, {KeyCode::Space}}, "Enter, Space"},
      {{{KeyCode::Z, kControl | kShift}}, "Ctrl+Shift+Z"},
      {{{KeyCode::BracketLeft}, {KeyCode::BracketRight}}, "[, ]"},
  };
  for (const auto& [keys, label] : cases) EXPECT_EQ(keyLabel(keys), label);
}

TEST(ShortcutTooltipTest, TheKeyStandsBesideTheMessageWhichStaysAsGiven) {
  // The shortcut is given apart from the message, so a finder by tooltip still needs only "Random
  // play".
  Harness h(Row{.children = {FloatingActionButton{.icon = icons::play_arrow, .onPressed = [] {}, .tooltip = "Random play", .shortcut = "R"},
                             TextButton{.label = "Cancel", .onPressed = [] {}, .shortcut = "Esc"}}},
            {600, 400});
  EXPECT_TRUE(h.exists(byTooltip("Random play")));
  h.hover(byTooltip("Random play"));
  // The delay passes on the harness's clock, so the test doesn't wait for it.
  h.pump(Tooltip::kHoverDelay);
  EXPECT_TRUE(h.painted("Random play"));
  EXPECT_TRUE(h.painted("R"));
  EXPECT_FALSE(h.painted("Random play (R)"));

  h.hover(byText("Cancel"));
  h.pump(Tooltip::kHoverDelay);
  // This button was given no message, yet hovering it still shows its key.
  EXPECT_TRUE(h.painted("Esc"));
}

}  // namespace
}  // namespace ui

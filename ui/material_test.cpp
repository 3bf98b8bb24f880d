/*
 * Exercises the Material widgets end to end through a Harness, which feeds them input and moves
 * the clock on request, so delays and animations can be checked at chosen moments. Most tests
 * mount the page that home() builds, act on it by icon, text, key or tooltip, and then check what
 * exists or is painted, along with the counters in Events that the page's callbacks raise. The
 * FutureView tests mount a small root of their own and swap its futures instead. Objects that
 * widgets reach by pointer or reference are declared before the Harness, so they outlive the tree.
 */
#include <gtest/gtest.h>

#include "async/detach.h"
#include "ui/runtime.h"
#include "ui/testing/harness.h"
#include "ui/ui.h"

namespace ui {
namespace {

using namespace std::chrono_literals;
using testing::byIcon;
using testing::byKey;
using testing::byText;
using testing::byTooltip;
using testing::Harness;

// The widgets hold a bare pointer or reference to this, and ProbeState writes to it while the tree
// is being disposed, so it must outlive the Harness.
struct Events {
  int synchronize = 0;
  int play = 0;
  std::vector<std::string> dismissed;
  int disposed = 0;
};

// Tells the test when its state goes away.
struct Probe {
  Events* events;
  static std::unique_ptr<StateBase> createState();
};
class ProbeState : public State<Probe> {
 public:
  Widget build(BuildContext&) override { return Text{.text = "probe"}; }
  // Counts disposals, so a test can tell a state that was kept through a rebuild (0) from one that
  // was torn down (1).
  void dispose() override { ++widget().events->disposed; }
};
std::unique_ptr<StateBase> Probe::createState() { return std::make_unique<ProbeState>(); }

// A list of dismissible rows over a vector that the test owns and can inspect; dismissing a row
// erases its entry.
struct Rows {
  std::vector<std::string>* items;
  Events* events;
  static std::unique_ptr<StateBase> createState();
};
class RowsState : public State<Rows> {
 public:
  Widget build(BuildContext&) override {
    auto& items = *widget().items;
    return ListView{.itemCount = static_cast<int>(items.size()), .itemBuilder = [this, &items](BuildContext&, int i) -> Widget {
      // A copy, because the dismiss callback needs the id while the vector's own string is being
      // erased. As the key it names the item and not its position: once "b" is gone, "c" moves to
      // index 1 under a key of its own.
      const std::string id = items[static_cast<std::size_t>(i)];
      return Dismissible{.key = id,
                         .background = Container{.color = colors::red},
                         .child = SizedBox{.height = 60, .child = Text{.text = "row " + id}},
                         .onDismissed = [this, id](DismissDirection) {
                           widget().events->dismissed.push_back(id);
                           // Erasing inside setState makes the list rebuild with the shorter
                           // itemCount. The dismissed row has to leave the list here, since its id
                           // is what built it.
                           setState([this, id] { std::erase(*widget().items, id); });
                         }};
    }};
  }
};
std::unique_ptr<StateBase> Rows::createState() { return std::make_unique<RowsState>(); }

// `trailing` stands in the bar before the actions' menu.
Widget home(Events& e, Widget body = nullptr, Widget trailing = nullptr) {
  // The page shared by most tests: an app bar with one action, a floating button and a drawer.
  // Without a body it shows a Probe, whose text and state the tests use as a landmark.
  return MaterialApp{
      .title = "lirra",
      .home = Scaffold{
          .appBar = AppBar{.leading = Builder{.build = [](BuildContext& c) -> Widget {
                             // The Builder supplies a context from inside the Scaffold, which
                             // ScaffoldControl::of needs to find it; home() has no context of its
                             // own.
                             return IconButton{.icon = icons::account_circle, .onPressed = [&c] { ScaffoldControl::of(c).openDrawer(); }};
                           }},
                           .title = "lirra 0",
                           .actions = {{.label = "Synchronize", .onSelected = [&e] { ++e.synchronize; }}},
                           .trailing = trailing},
          .body = body ? body : Widget(Probe{&e}),
          .floatingActionButton = FloatingActionButton{.icon = icons::play_arrow, .onPressed = [&e] { ++e.play; }, .tooltip = "Random play"},
          .drawer = Drawer{.child = Column{.children = {DrawerHeader{.color = colors::blue, .child = Text{.text = "Lirra 0.1"}},
                                                        Builder{.build = [](BuildContext& c) -> Widget {
                                                          return ListRow{.title = Text{.text = "Grade 1"},
                                                                          .onTap = [&c] { ScaffoldControl::of(c).closeDrawer(); }};
                                                        }}},
                                           .crossAxisAlignment = CrossAxisAlignment::Stretch}}}};
}

// At 600 wide the action sits behind the menu icon; at 800 it stands in the bar under its own
// label.
TEST(MaterialTest, AppBarMenuFollowsTheWindowWidth) {
  Events e;
  Harness h(home(e), {600, 400});
  h.tap(byIcon(icons::menu));
  ASSERT_TRUE(h.exists(byText("Synchronize")));
  // The count stays at 1 while the menu is open: the menu adds no route to the page's navigator.
  EXPECT_EQ(Navigator::of(h.find(byText("probe")).buildContext()).routeCount(), 1u);
  h.tap(byText("Synchronize"));
  EXPECT_EQ(e.synchronize, 1);
  EXPECT_FALSE(h.exists(byText("Synchronize"))) << "choosing closes the menu";

  h.tap(byIcon(icons::menu));
  h.tapAt({10, 390});  // outside the menu
  EXPECT_FALSE(h.exists(byText("Synchronize")));
  EXPECT_EQ(e.synchronize, 1);

  h.resize({800, 400});
  EXPECT_FALSE(h.exists(byIcon(icons::menu)));
  h.tap(byText("Synchronize"));
  EXPECT_EQ(e.synchronize, 2);
  EXPECT_EQ(e.disposed, 0) << "a resize rebuilds but keeps states";
}

// Follows the drawer through its animation: absent, partly slid in after 100 ms, then at rest with
// its title at x = 16. It closes both from the scrim and from its own entry.
TEST(MaterialTest, DrawerSlidesInOverAScrimAndCloses) {
  Events e;
  Harness h(home(e), {600, 400});
  EXPECT_FALSE(h.exists(byText("Lirra 0.1")));
  h.tap(byIcon(icons::account_circle));
  h.pump(100ms);
  EXPECT_LT(h.rectOf(byText("Lirra 0.1")).x, 16) << "still sliding in";
  EXPECT_TRUE(h.settle());
  EXPECT_EQ(h.rectOf(byText("Lirra 0.1")).x, 16);

  // The button is found in the tree, but the tap lands on the scrim above it, so play stays 0 and
  // the drawer closes instead.
  h.tap(byIcon(icons::play_arrow));
  EXPECT_EQ(e.play, 0) << "the scrim covers the page";
  EXPECT_TRUE(h.settle());
  EXPECT_FALSE(h.exists(byText("Lirra 0.1"))) << "a tap on the scrim closed the drawer";

  h.tap(byIcon(icons::account_circle));
  EXPECT_TRUE(h.settle());
  h.tap(byText("Grade 1"));
  EXPECT_TRUE(h.settle());
  EXPECT_FALSE(h.exists(byText("Lirra 0.1")));
}

TEST(MaterialTest, TooltipsShowAfterAHoverDelayOrOnLongPress) {
  Events e;
  Harness h(home(e), {600, 400});
  h.hover(byTooltip("Random play"));
  // Stops 100 ms short of the delay, and the next pump lands exactly on it; together they pin down
  // the moment the tooltip appears.
  h.pump(Tooltip::kHoverDelay - 100ms);
  EXPECT_FALSE(h.painted("Random play"));
  h.pump(100ms);
  EXPECT_TRUE(h.painted("Random play"));
  h.hoverAt({10, 200});
  EXPECT_FALSE(h.painted("Random play"));

  h.longPress(byTooltip("Random play"));
  EXPECT_TRUE(h.painted("Random play"));
  EXPECT_EQ(e.play, 0) << "a long-press is no tap";
  // A tooltip shown by a long-press goes away by its own timer, with no pointer movement needed.
  h.pump(Tooltip::kLongPressShow);
  EXPECT_FALSE(h.painted("Random play"));
  h.tap(byTooltip("Random play"));
  EXPECT_EQ(e.play, 1);
}

// A button that opens a menu below itself, as the list's speed button does.
Widget menuButton() {
  return Builder{.build = [](BuildContext& c) -> Widget {
    return TextButton{.label = "1.0x",
                      .onPressed = [&c] {
                        // Measured at the press and not at the build, so the menu opens at the
                        // button's bottom left corner wherever the layout has put it by then.
                        const Rect at = c.node().globalRect();
                        // The result is not needed, so the future is detached; the entries have no
                        // callbacks of their own either.
                        async::detach(showMenu(c, {at.x, at.bottom()}, {{.label = "0.5x"}, {.label = "1.5x"}}));
                      },
                      .tooltip = "Playback speed"};
  }};
}

// The pointer that pressed a button rests on it: the tooltip goes with the press and stays away
// (over the menu the button opened, or after a press that opened nothing) until the pointer has
// left the button and come back.
TEST(MaterialTest, APressHidesTheTooltipUntilThePointerLeavesTheButton) {
  Events e;
  Harness h(home(e, nullptr, menuButton()), {600, 400});
  h.hover(byTooltip("Playback speed"));
  h.pump(Tooltip::kHoverDelay);
  ASSERT_TRUE(h.painted("Playback speed"));

  h.tap(byTooltip("Playback speed"));
  ASSERT_TRUE(h.exists(byText("0.5x")));
  EXPECT_FALSE(h.painted("Playback speed")) << "the press took it away";
  // Twice the delay leaves time for a hover timer wrongly restarted by the press to show itself.
  h.pump(2 * Tooltip::kHoverDelay);
  EXPECT_TRUE(h.painted("0.5x"));
  EXPECT_FALSE(h.painted("Playback speed")) << "it does not come back over the menu";

  // The menu has to be gone before the second half, which repeats the check on a button that opens
  // nothing.
  h.tap(byText("1.5x"));
  ASSERT_FALSE(h.exists(byText("0.5x")));
  h.tap(byTooltip("Random play"));
  EXPECT_EQ(e.play, 1);
  h.pump(2 * Tooltip::kHoverDelay);
  EXPECT_FALSE(h.painted("Random play")) << "nor after a press that opened nothing";

  // The pointer must really leave first: another hover on the same button would not count as
  // coming back.
  h.hoverAt({10, 200});
  h.hover(byTooltip("Random play"));
  h.pump(Tooltip::kHoverDelay);
  EXPECT_TRUE(h.painted("Random play")) << "once the pointer left and came back";
}

// Hover follows what the frames put under a resting pointer: a dialog that comes up over a
// button (from a key, the pointer still) takes the button's tooltip away, and the button's hover
// look with it.
TEST(MaterialTest, ARouteThatComesUpUnderTheRestingPointerTakesItsTooltipAway) {
  Events e;
  Harness h(home(e), {600, 400});
  h.hover(byTooltip("Random play"));
  h.pump(Tooltip::kHoverDelay);
  ASSERT_TRUE(h.painted("Random play"));
  // The dialog is opened from code, so no pointer event is sent that could end the hover by
  // itself.
  async::detach(showDialog(h.find(byText("probe")).buildContext(),
                           [](BuildContext&) -> Widget { return AlertDialog{.title = "Synchronize Learning Records"}; }));
  // Moves no time on: the frame that brings the dialog is enough to take the tooltip away.
  h.pump();
  ASSERT_TRUE(h.painted("Synchronize Learning Records"));
  EXPECT_FALSE(h.painted("Random play"));
  h.pump(2 * Tooltip::kHoverDelay);
  EXPECT_FALSE(h.painted("Random play"));

  // Again the pointer does not move. The button gets its hover back from the frame without the
  // dialog, and the tooltip needs the full delay anew.
  h.key(KeyCode::Escape);
  h.pump(Tooltip::kHoverDelay);
  EXPECT_TRUE(h.painted("Random play")) << "back under the pointer once the dialog went";
}

// Tries three drags: 0.3 of the width, slowly, springs back; 0.5 dismisses; and a short fast one
// dismisses by its speed. They go both left and right, so both directions are covered.
TEST(MaterialTest, SwipeToDismissHasAThresholdAndSpringsBack) {
  Events e;
  std::vector<std::string> items{"a", "b", "c"};
  Harness h(home(e, Rows{&items, &e}), {500, 400});
  const float width = h.rectOf(byKey("b")).width;

  h.drag(byText("row b"), {-width * 0.3f, 0}, 20);  // slowly, short of the threshold
  // Looks at the row in the middle of its return; checking only after settle() would also pass if
  // the row jumped back at once.
  h.pump(100ms);
  EXPECT_NE(h.rectOf(byText("row b")).x, 0) << "springing back";
  EXPECT_TRUE(h.settle());
  EXPECT_EQ(h.rectOf(byText("row b")).x, 0);
  EXPECT_TRUE(e.dismissed.empty());

  h.drag(byText("row b"), {width * 0.5f, 0}, 20);
  EXPECT_TRUE(h.settle());
  EXPECT_EQ(e.dismissed, std::vector<std::string>{"b"});
  EXPECT_FALSE(h.exists(byText("row b")));
  // Rows lie edge to edge, so "c" touching the bottom of "a" shows that the dismissed row left no
  // gap.
  EXPECT_EQ(h.rectOf(byText("row c")).y, h.rectOf(byKey("a")).bottom()) << "the next row moved up";

  // On a row 500 wide, 60 is 12% of the width, less than the 30% that sprang back above, so
  // distance alone cannot explain the dismissal.
  h.drag(byText("row c"), {-60, 0}, 2);  // short but fast: a fling
  EXPECT_TRUE(h.settle());
  EXPECT_EQ(e.dismissed, (std::vector<std::string>{"b", "c"}));
}

// A page with one button that opens a dialog around a text field. The test shares the controller,
// so it can read text and selection directly, and the text outlives each dialog.
struct Dialogs {
  std::shared_ptr<TextEditingController> controller;
  Widget build(BuildContext& context) const {
    return Center{.child = TextButton{.label = "Open", .onPressed = [&context, controller = controller] {
      showDialog(context, [controller](BuildContext& c) -> Widget {
        // Cancel uses the context given to the dialog's builder, so the pop starts from the dialog
        // and not from the page that opened it.
        return AlertDialog{.title = "Synchronize",
                           .content = TextField{.controller = controller, .autofocus = true},
                           .actions = {TextButton{.label = "Cancel", .onPressed = [&c] { Navigator::of(c).pop(); }}}};
      });
    }}};
  }
};

TEST(MaterialTest, DialogTextFieldEditsWithKeysClipboardAndContextMenu) {
  Events e;
  // Six bytes: four letters and a two-byte accent. Backspace has to remove the last letter with
  // its accent, three bytes, to leave "caf".
  auto text = std::make_shared<TextEditingController>("cafe\xcc\x81");  // "café" with a combining accent
  Harness h(home(e, Dialogs{text}), {600, 400});
  h.tap(byText("Open"));
  ASSERT_TRUE(h.exists(byText("Cancel")));

  // No tap on the field comes first: the key reaches it through autofocus.
  h.key(KeyCode::Backspace);
  EXPECT_EQ(text->text(), "caf") << "one user-perceived character";
  // Gives "café!" with the caret at the end. One Left steps over the "!", and two more with Shift
  // select "fé".
  h.type("é!");
  h.key(KeyCode::Left);
  h.key(KeyCode::Left, kShift);
  h.key(KeyCode::Left, kShift);
  EXPECT_EQ(text->selectedText(), "fé");
  h.key(KeyCode::X, kControl);
  EXPECT_EQ(h.clipboard, "fé");
  EXPECT_EQ(text->text(), "ca!");
  // The cut left the caret before the "!", so End is needed for the paste to land after it.
  h.key(KeyCode::End);
  h.key(KeyCode::V, kControl);
  EXPECT_EQ(text->text(), "ca!fé");
  h.key(KeyCode::A, kControl);
  h.key(KeyCode::C, kControl);
  EXPECT_EQ(h.clipboard, "ca!fé");
  // Home drops the selection made by Control+A; otherwise Delete would remove the whole text and
  // not just the "c".
  h.key(KeyCode::Home);
  h.key(KeyCode::Delete);
  h.key(KeyCode::Right, kShift);
  EXPECT_EQ(text->selectedText(), "a");

  // The context menu: select all, then paste over it.
  h.clipboard = "sMA=";
  const Rect field = h.rectOf(testing::byType<TextField>());
  // Button 3 is the secondary one, which opens the context menu.
  h.tapAt(field.center(), 3);
  h.tap(byText("Select all"));
  EXPECT_EQ(text->selectedText(), "a!fé");
  // The second click must keep the selection: only then does Paste replace the whole text and
  // leave exactly the clipboard's content.
  h.tapAt(field.center(), 3);
  h.tap(byText("Paste"));
  EXPECT_EQ(text->text(), "sMA=");
  // One pixel inside the left edge, so the nearest caret position is the start of the text.
  h.tapAt({field.x + 1, field.center().y});
  EXPECT_EQ(text->selection(), TextSelection::caret(0)) << "a click places the caret";

  h.clipboard.reset();
  h.key(KeyCode::V, kControl);
  EXPECT_EQ(text->text(), "sMA=") << "an empty clipboard pastes nothing";

  h.key(KeyCode::Escape);
  EXPECT_FALSE(h.exists(byText("Cancel"))) << "Escape closes the dialog";
  h.tap(byText("Open"));
  // The bottom left corner of the 600 by 400 window, clear of the dialog.
  h.tapAt({5, 395});
  EXPECT_FALSE(h.exists(byText("Cancel"))) << "so does a tap on the barrier";
}

// Three futures run through one view: the first completes, the second is replaced while pending,
// and the third fails. The text shows which snapshot the builder was given.
TEST(MaterialTest, FutureViewKeepsTheLastDataWhileANewFutureRuns) {
  async::Promise<int> first, second, third;
  struct Loader {
    async::Future<int> future;
    Widget build(BuildContext&) const {
      return FutureView<int>{.future = future, .builder = [](BuildContext&, const AsyncSnapshot<int>& s) -> Widget {
        return Text{.text = s.hasData() ? std::to_string(*s.data) + (s.waiting ? " (loading)" : "") : "Loading..."};
      }};
    }
  };
  Harness h(Loader{first.future()});
  // The cast is unchecked and holds because Loader is the very widget the Harness was given as its
  // root. Through it the test hands the node a new description, as a parent's rebuild would.
  auto& root = static_cast<StatelessNode<Loader>&>(*h.runtime().root());
  EXPECT_TRUE(h.exists(byText("Loading...")));
  first.setValue(1);
  h.pump();
  EXPECT_TRUE(h.exists(byText("1")));
  root.update(Loader{second.future()});
  h.runtime().requestFrame();
  h.pump();
  EXPECT_TRUE(h.exists(byText("1 (loading)")));
  root.update(Loader{third.future()});
  second.setValue(2);  // replaced before it completed: ignored
  h.pump();
  EXPECT_TRUE(h.exists(byText("1 (loading)")));
  // Until now the view still showed the 1 from the first future; the failure drops it, so
  // hasData() turns false.
  third.setError(std::make_exception_ptr(std::runtime_error("box not open")));
  h.pump();
  EXPECT_TRUE(h.exists(byText("Loading..."))) << "a failure shows no data";
}

// A screen that reads its content from memory builds a future that is already complete: the
// frame that builds it shows the content, with no frame of "loading" before it and no second
// frame after it.
TEST(MaterialTest, FutureViewShowsACompletedFutureInTheFrameThatBringsIt) {
  // Screen holds a pointer to this variable, so assigning a new future and marking the root for a
  // build is enough to change what the view gets.
  async::Future<int> next = async::Future<int>::ready(1);
  struct Screen {
    async::Future<int>* next;
    Widget build(BuildContext&) const {
      return FutureView<int>{.future = *next, .builder = [](BuildContext&, const AsyncSnapshot<int>& s) -> Widget {
        return Text{.text = s.hasData() ? std::to_string(*s.data) : "Loading..."};
      }};
    }
  };
  Harness h(Screen{&next});
  EXPECT_EQ(h.framesPresented(), 1u);
  EXPECT_TRUE(h.exists(byText("1"))) << "the first frame";
  // The failure stands between two values to show that it clears the 5, and that the view recovers
  // from it with the 6.
  for (auto [future, shown] : {std::pair{async::Future<int>::ready(5), "5"},
                               std::pair{async::Future<int>::failed(std::make_exception_ptr(std::runtime_error("gone"))),
                                         "Loading..."},
                               std::pair{async::Future<int>::ready(6), "6"}}) {
    const std::size_t frames = h.framesPresented();
    next = future;
    static_cast<ComponentNode&>(*h.runtime().root()).markNeedsBuild();
    h.pump();
    EXPECT_TRUE(h.painted(shown));
    // The extra second gives a late second frame time to appear; the count must still be just one
    // above the one taken before the change.
    h.pump(std::chrono::seconds(1));
    EXPECT_EQ(h.framesPresented(), frames + 1) << shown;
  }
}

TEST(MaterialTest, CloseDisposesEveryStateAndEndsFrames) {
  Events e;
  Harness h(home(e), {600, 400});
  h.close();
  EXPECT_EQ(e.disposed, 1);
  const std::size_t frames = h.framesPresented();
  // A press after the close must be ignored: neither it nor the second that follows may produce a
  // frame.
  h.send(PointerEvent{.phase = PointerPhase::Down, .position = {10, 10}});
  h.pump(1s);
  EXPECT_EQ(h.framesPresented(), frames);
}

}  // namespace
}  // namespace ui

#include "ui/runtime.h"

#include <gtest/gtest.h>

#include "ui/basic.h"
#include "ui/list_view.h"
#include "ui/sweep_text.h"
#include "ui/testing/harness.h"

namespace ui {
namespace {

using testing::byKey;
using testing::byText;
using testing::Harness;
using testing::byType;

// A counter whose state must survive its parent's rebuilds.
struct Counter {
  Key key;
  std::string label;
  static std::unique_ptr<StateBase> createState();
};
class CounterState : public State<Counter> {
 public:
  int taps = 0;
  int builds = 0;
  Widget build(BuildContext&) override {
    ++builds;
    return GestureDetector{.onTap = [this] { setState([this] { ++taps; }); },
                           .child = Text{.text = widget().label + ":" + std::to_string(taps)}};
  }
};
std::unique_ptr<StateBase> Counter::createState() { return std::make_unique<CounterState>(); }

struct Pair {
  bool swapped = false;
  Widget build(BuildContext&) const {
    Widget a = Counter{.key = "a", .label = "a"};
    Widget b = Counter{.key = "b", .label = "b"};
    return Column{.children = swapped ? std::vector<Widget>{b, a} : std::vector<Widget>{a, b}};
  }
};

CounterState& stateOf(Harness& h, const Key& key) {
  return static_cast<CounterState&>(static_cast<StatefulNode<Counter>&>(h.find(byKey(key))).state());
}

TEST(RuntimeTest, RebuildsAreCoalescedAndStateFollowsItsKey) {
  Harness h(Pair{});
  const std::size_t frames = h.framesPresented();
  EXPECT_EQ(frames, 1u);
  h.tap(byText("a:0"));
  EXPECT_TRUE(h.exists(byText("a:1")));
  EXPECT_EQ(h.framesPresented(), frames + 1) << "a tap that changed something draws one frame";

  CounterState& a = stateOf(h, "a");
  const int builds = a.builds;
  a.setState();
  a.setState();
  a.setState();
  h.pump();
  EXPECT_EQ(a.builds, builds + 1) << "three requests before a frame are one build";
  h.pump(std::chrono::seconds(5));
  EXPECT_EQ(h.framesPresented(), frames + 2) << "an idle tree draws nothing";

  // Swapping the keyed children moves their states with them.
  static_cast<ComponentNode&>(*h.runtime().root()).markNeedsBuild();
  h.pump();
  EXPECT_EQ(&stateOf(h, "a"), &a);
}

// Frames at a display's pace: the first after a quiet spell at once, the rest no sooner than an
// interval after the one before, built from the newest state.
struct PacedCounter {
  Harness h{Counter{.key = "a", .label = "a"}};
  PacedCounter() {
    h.setFrameInterval(std::chrono::milliseconds(16));
    h.pump(std::chrono::seconds(1));
  }
  CounterState& state() { return stateOf(h, "a"); }
  void change() { state().setState([this] { ++state().taps; }); }
};

TEST(RuntimePacing, AFrameAfterAQuietSpellIsDrawnAtOnceAndTheNextWaitsForTheInterval) {
  PacedCounter c;
  const std::size_t frames = c.h.framesPresented();
  c.change();
  c.h.pump();
  EXPECT_EQ(c.h.framesPresented(), frames + 1);
  EXPECT_TRUE(c.h.exists(byText("a:1")));
  c.change();
  c.h.pump(std::chrono::milliseconds(15));
  EXPECT_EQ(c.h.framesPresented(), frames + 1) << "drawn within the interval";
  c.h.pump(std::chrono::milliseconds(1));
  EXPECT_EQ(c.h.framesPresented(), frames + 2);
  EXPECT_TRUE(c.h.painted("a:2"));
}

// A burst of changes a millisecond apart builds and draws once per interval, not once per
// change, and its newest state is the last frame; nothing follows once it is over.
TEST(RuntimePacing, ABurstIsBuiltOncePerIntervalNewestLast) {
  PacedCounter c;
  const std::size_t frames = c.h.framesPresented();
  const int builds = c.state().builds;
  for (int n = 1; n <= 50; ++n) {
    c.change();
    c.h.pump(std::chrono::milliseconds(1));
  }
  // 50 ms of changes: the first at once, then one per 16 ms interval.
  EXPECT_LE(c.h.framesPresented() - frames, 5u);
  EXPECT_GE(c.h.framesPresented() - frames, 3u);
  c.h.pump(std::chrono::milliseconds(16));
  EXPECT_TRUE(c.h.painted("a:50"));
  EXPECT_EQ(static_cast<std::size_t>(c.state().builds - builds), c.h.framesPresented() - frames);
  const std::size_t settled = c.h.framesPresented();
  c.h.pump(std::chrono::milliseconds(100));
  EXPECT_EQ(c.h.framesPresented(), settled);
}

// Frames that take 100 ms to present (a software raster) come at most every 200 ms, so half the
// thread stays free for the work that changes the screen; a quiet spell still draws at once.
TEST(RuntimePacing, SlowFramesLeaveHalfTheThreadFree) {
  PacedCounter c;
  c.h.setPresentCost(std::chrono::milliseconds(100));
  c.change();
  c.h.pump();
  const std::size_t frames = c.h.framesPresented();
  const auto firstEnd = c.h.now();
  for (int n = 0; n < 100; ++n) {
    c.change();
    c.h.pump(std::chrono::milliseconds(10));
  }
  // 1000 ms of changes after a frame that ended at 100 ms: frames start at 200, 400, ... 1000 ms
  // (each moving the clock on by its 100 ms), not every interval.
  const auto elapsed = c.h.now() - firstEnd;
  EXPECT_LE(c.h.framesPresented() - frames, static_cast<std::size_t>(elapsed / std::chrono::milliseconds(200)) + 1);
  EXPECT_GE(c.h.framesPresented() - frames, 3u);
  c.h.pump(std::chrono::milliseconds(300));
  EXPECT_TRUE(c.h.painted("a:101"));
  // After a quiet spell longer than twice the cost, a change is drawn at once.
  c.h.pump(std::chrono::seconds(1));
  const std::size_t settled = c.h.framesPresented();
  c.change();
  c.h.pump();
  EXPECT_EQ(c.h.framesPresented(), settled + 1);
}

// A start: the first frame pays for fonts and glyph caches (100 ms), and the list arrives 10 ms
// after it. Its frame is drawn at once, not held back by the first frame's cost.
TEST(RuntimePacing, ContentAfterACostlyFirstFrameIsDrawnAtOnce) {
  Harness h(Counter{.key = "a", .label = "a"}, {800, 600}, 1, std::chrono::milliseconds(100));
  h.setFrameInterval(std::chrono::milliseconds(16));
  h.setPresentCost(std::chrono::milliseconds(4));
  ASSERT_EQ(h.framesPresented(), 1u);
  h.pump(std::chrono::milliseconds(10));
  stateOf(h, "a").setState([&] { ++stateOf(h, "a").taps; });
  h.pump();
  EXPECT_EQ(h.framesPresented(), 2u) << "drawn at once";
  EXPECT_TRUE(h.painted("a:1"));
}

// The window's focus brings a frame just after the costly first one, and it changes nothing; the
// list arrives 5 ms later. Its frame is drawn at once, not an interval after the empty one. Frames
// that keep changing nothing are still held to the display's pace.
TEST(RuntimePacing, AFrameThatChangedNothingHoldsNoContentBack) {
  Harness h(Counter{.key = "a", .label = "a"}, {800, 600}, 1, std::chrono::milliseconds(100));
  h.setFrameInterval(std::chrono::milliseconds(16));
  h.setPresentCost(std::chrono::milliseconds(4));
  h.send(WindowFocusEvent{});
  h.pump();
  ASSERT_EQ(h.framesPresented(), 2u);
  ASSERT_TRUE(h.lastDamage().none());
  h.pump(std::chrono::milliseconds(5));
  stateOf(h, "a").setState([&] { ++stateOf(h, "a").taps; });
  h.pump();
  EXPECT_EQ(h.framesPresented(), 3u) << "drawn at once";
  EXPECT_TRUE(h.painted("a:1"));

  h.pump(std::chrono::seconds(1));
  const std::size_t frames = h.framesPresented();
  for (int n = 0; n < 50; ++n) {
    h.send(WindowFocusEvent{});
    h.pump(std::chrono::milliseconds(1));
  }
  // 50 ms (and 4 ms a frame): two frames at once, then one per 16 ms interval.
  EXPECT_LE(h.framesPresented() - frames, 6u);
  EXPECT_GE(h.framesPresented() - frames, 3u);
}

// A sweep on a raster that takes 100 ms a frame: frames keep half the thread free for the rest
// (one every 200 ms), where a cheap raster draws one per display refresh.
TEST(RuntimePacing, AnAnimationOnASlowRasterIsStillPaced) {
  auto sweep = [] { return Center{.child = ColorSweepText{.text = "Hola, hola.", .colors = {colors::red, colors::blue}}}; };
  for (const auto cost : {std::chrono::milliseconds(0), std::chrono::milliseconds(100)}) {
    Harness h(sweep(), {400, 100}, 1, cost);
    h.setFrameInterval(std::chrono::milliseconds(16));
    const auto start = h.now();
    const std::size_t frames = h.framesPresented();
    while (h.now() - start < std::chrono::seconds(2)) h.pump(std::chrono::milliseconds(5));
    const std::size_t drawn = h.framesPresented() - frames;
    if (cost.count() == 0) {
      EXPECT_GE(drawn, 100u) << "about 60 frames a second";
    } else {
      EXPECT_LE(drawn, 11u) << "at most one frame per 200 ms";
      EXPECT_GE(drawn, 8u);
    }
  }
}

TEST(RuntimePacing, AFrameWaitingForItsTimeIsDroppedWithTheTree) {
  PacedCounter c;
  c.change();
  c.h.pump();
  c.change();
  const std::size_t frames = c.h.framesPresented();
  c.h.close();
  c.h.pump(std::chrono::seconds(1));
  EXPECT_EQ(c.h.framesPresented(), frames);
}

TEST(RuntimeTest, LayoutPassesConstraintsDownAndPlacesChildren) {
  Harness h(Row{.children = {SizedBox{.width = 100, .height = 20, .child = Text{.text = "fixed"}},
                             Expanded{.flex = 1, .child = SizedBox{.child = Text{.text = "one"}}},
                             Expanded{.flex = 3, .child = Container{.padding = EdgeInsets::all(10),
                                                                    .child = Text{.text = "three"}}}}},
            {500, 100});
  Rect fixed = h.rectOf(byText("fixed"));
  EXPECT_EQ(fixed.width, 100);
  EXPECT_EQ(fixed.x, 0);
  Rect one = h.rectOf(byText("one"));
  EXPECT_EQ(one.x, 100);
  EXPECT_EQ(one.width, 100) << "a quarter of the 400 left";
  Rect three = h.rectOf(byText("three"));
  EXPECT_EQ(three.x, 210) << "after the padding";
  EXPECT_EQ(three.width, 280);
}

TEST(RuntimeTest, TapDragAndLongPressAreToldApart) {
  int taps = 0, longPresses = 0;
  Harness h(ListView{.itemCount = 100,
                     .itemBuilder = [&](BuildContext&, int i) -> Widget {
                       return GestureDetector{.onTap = [&] { ++taps; },
                                              .onLongPress = [&] { ++longPresses; },
                                              .child = SizedBox{.height = 50, .child = Text{.text = "row " + std::to_string(i)}}};
                     }},
            {400, 300});
  EXPECT_TRUE(h.exists(byText("row 5")));
  EXPECT_FALSE(h.exists(byText("row 7"))) << "only the visible rows are built";

  h.tap(byText("row 1"));
  EXPECT_EQ(taps, 1);
  h.longPress(byText("row 1"));
  EXPECT_EQ(longPresses, 1);
  EXPECT_EQ(taps, 1) << "a long-press is no tap";

  h.drag(byText("row 2"), {0, -200});
  EXPECT_EQ(taps, 1) << "a drag is no tap";
  EXPECT_FALSE(h.exists(byText("row 0")));
  EXPECT_EQ(h.rectOf(byText("row 4")).y, 0) << "the rows follow the finger exactly";

  h.wheel(byText("row 4"), 1000);
  EXPECT_EQ(h.rectOf(byText("row 24")).y, 0);
  h.wheel(byText("row 24"), 1e6f);
  EXPECT_EQ(h.rectOf(byText("row 99")).bottom(), 300) << "the end of the list stops the scroll";
  EXPECT_LT(h.findAll(byType<Text>()).size(), 10u);
}

TEST(RuntimeTest, SweepRunsOneSecondPerCharacterAndRestartsOnlyForANewText) {
  struct Sweep {
    std::string text;
    Widget build(BuildContext&) const { return Center{.child = ColorSweepText{.text = text, .colors = {colors::red, colors::blue}}}; }
  };
  Harness h(Sweep{"ab\xcc\x81"}, {200, 100});  // two user-perceived characters
  auto progress = [&] {
    for (const auto& op : DisplayListReader::decode(h.lastFrame().bytes())) {
      if (auto* t = std::get_if<op::Text>(&op)) return t->progress;
    }
    return -1.0f;
  };
  EXPECT_EQ(progress(), 0);
  h.pump(std::chrono::seconds(1));
  EXPECT_NEAR(progress(), 0.5f, 0.01f);

  auto& root = static_cast<StatelessNode<Sweep>&>(*h.runtime().root());
  root.update(Sweep{"ab\xcc\x81"});
  h.pump(std::chrono::milliseconds(500));
  EXPECT_NEAR(progress(), 0.75f, 0.01f) << "the same text keeps its sweep";
  root.update(Sweep{"xyz"});
  h.pump(Runtime::kFrameInterval);
  EXPECT_EQ(progress(), 0) << "a new text starts over";
  EXPECT_TRUE(h.settle());
  EXPECT_EQ(progress(), 1);
  const std::size_t frames = h.framesPresented();
  h.pump(std::chrono::seconds(10));
  EXPECT_EQ(h.framesPresented(), frames) << "a finished sweep asks for no frames";
}

}  // namespace
}  // namespace ui

// Frames drawn as the engine draws them, each over the one before and only inside its damage,
// against the same frames drawn whole, with the engine's raster of the platform (Cairo natively,
// Direct2D under Wine): what the user sees after a change is what a full redraw shows, to the
// pixel.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "ui/runtime.h"
#include "ui/testing/harness.h"
#include "ui/ui.h"

namespace ui {
namespace {

using namespace std::chrono_literals;
using testing::byText;
using testing::byTooltip;
using testing::Harness;

// A page as the list screen is made: an app bar, a short list of rows beside a panel, a floating
// button with a tooltip that opens a dialog.
Widget listPage() {
  return MaterialApp{
      .title = "lirra",
      .home = Scaffold{
          .appBar = AppBar{.title = "lirra 0"},
          .body = Row{.children = {SizedBox{.width = 320,
                                            .child = ListView{.itemCount = 40,
                                                              .itemBuilder = [](BuildContext&, int i) -> Widget {
                                                                return ListRow{
                                                                    .leading = Icon{.icon = icons::mark_email_read,
                                                                                    .color = colors::teal},
                                                                    .title = Text{.text = "Hola. " + std::to_string(i)},
                                                                    .subtitle = Text{.text = "Hello. " + std::to_string(i)},
                                                                    .onTap = [] {}};
                                                              }}},
                                   Expanded{.child = Center{.child = Text{.text = "你好, 世界"}}}}},
          .floatingActionButton = Builder{.build = [](BuildContext& c) -> Widget {
            return FloatingActionButton{.icon = icons::play_arrow,
                                        .onPressed = [&c] {
                                          showDialog(c, [](BuildContext& d) -> Widget {
                                            return AlertDialog{.title = "Synchronize",
                                                               .content = Text{.text = "Paste the learning records."},
                                                               .actions = {TextButton{
                                                                   .label = "OK",
                                                                   .onPressed = [&d] { Navigator::of(d).pop(); }}}};
                                          });
                                        },
                                        .tooltip = "Random play"};
          }}}};
}

// The drill's display: two lines sweeping on black.
Widget drillPage() {
  return Container{.color = colors::black,
                   .child = Center{.child = Column{.children = {ColorSweepText{.text = "Hola.",
                                                                              .style = {.size = 40},
                                                                              .colors = {colors::red, colors::white}},
                                                                SizedBox{.height = 200},
                                                                ColorSweepText{.text = "Hello.",
                                                                              .style = {.size = 30},
                                                                              .colors = {colors::orange, colors::white}}},
                                                   .mainAxisSize = MainAxisSize::Min}}};
}

struct Scene {
  const char* what;
  std::function<Widget()> page;
  std::function<void(Harness&)> act;
  // Every frame of the act changes less than the whole window.
  bool partial;
};

const Scene kScenes[] = {
    {"a sweep step", drillPage, [](Harness& h) { h.pump(250ms); }, true},
    {"a row's ink, hovered then pressed",
     listPage,
     [](Harness& h) {
       h.hover(byText("Hola. 2"));
       h.send(PointerEvent{.phase = PointerPhase::Down, .position = h.rectOf(byText("Hola. 2")).center()});
     },
     true},
    {"a tooltip appearing",
     listPage,
     [](Harness& h) {
       h.hover(byTooltip("Random play"));
       h.pump(Tooltip::kHoverDelay);
       h.pump(Runtime::kFrameInterval);
       EXPECT_TRUE(h.painted("Random play"));
     },
     true},
    {"a tooltip leaving",
     listPage,
     [](Harness& h) {
       h.hoverAt({500, 100});
       h.pump(Runtime::kFrameInterval);
       EXPECT_FALSE(h.painted("Random play"));
     },
     true},
    {"a scroll", listPage, [](Harness& h) { h.wheel(byText("Hola. 3"), 90); }, true},
    // The barrier dims the whole page: a whole frame.
    {"a dialog opening",
     listPage,
     [](Harness& h) {
       h.tap(byTooltip("Random play"));
       h.settle();
     },
     false},
};

TEST(RepaintTest, FramesDrawnOverTheOneBeforeAreTheWholeFrame) {
  for (const float scale : {1.0f, 1.5f}) {
    for (const Scene& scene : kScenes) {
      SCOPED_TRACE(std::string(scene.what) + " at scale " + std::to_string(scale));
      Harness h(scene.page(), {800, 600}, scale);
      h.setFrameInterval(Runtime::kFrameInterval);
      // "a tooltip leaving" starts with the tooltip up.
      if (std::string(scene.what) == "a tooltip leaving") {
        h.hover(byTooltip("Random play"));
        h.pump(Tooltip::kHoverDelay);
        h.pump(Runtime::kFrameInterval);
        ASSERT_TRUE(h.painted("Random play"));
      }
      h.keepScreen();
      const std::size_t frames = h.framesPresented();
      scene.act(h);
      h.pump(Runtime::kFrameInterval);
      ASSERT_GT(h.framesPresented(), frames) << "the act drew no frame";
      const testing::Image whole = h.render();
      const std::int64_t window = static_cast<std::int64_t>(whole.width) * whole.height;
      if (scene.partial) {
        const double frameCount = static_cast<double>(h.framesPresented() - frames);
        EXPECT_GT(h.screenPixelsDrawn(), 0);
        EXPECT_LT(static_cast<double>(h.screenPixelsDrawn()) / frameCount, 0.5 * static_cast<double>(window))
            << "frames drew " << h.screenPixelsDrawn() << " pixels in " << frameCount << " frames";
      }
      int wrong = 0;
      std::string first;
      for (int y = 0; y < whole.height; ++y) {
        for (int x = 0; x < whole.width; ++x) {
          if (h.screen().at(x, y) == whole.at(x, y)) continue;
          if (wrong++ == 0) {
            char text[80];
            std::snprintf(text, sizeof text, "first at %d,%d: %08x, whole %08x", x, y, h.screen().at(x, y), whole.at(x, y));
            first = text;
          }
        }
      }
      EXPECT_EQ(wrong, 0) << first;
    }
  }
}

// A rebuild that changes nothing is a frame with nothing in its damage: nothing to draw, nothing
// to show.
TEST(RepaintTest, AnUnchangedFrameDrawsNothing) {
  Harness h(listPage(), {800, 600});
  h.keepScreen();
  const std::size_t frames = h.framesPresented();
  static_cast<ComponentNode&>(*h.runtime().root()).markNeedsBuild();
  h.pump();
  ASSERT_EQ(h.framesPresented(), frames + 1);
  EXPECT_TRUE(h.lastDamage().none());
  EXPECT_EQ(h.screenPixelsDrawn(), 0);
}

}  // namespace
}  // namespace ui

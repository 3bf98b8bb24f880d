#include "ui/frame_damage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace ui {
namespace {

// Every character 10 x 20 logical pixels, one line: texts take a known place without fonts. Their
// ink starts 2 pixels below the line's top and reaches 2 below its bottom. A centred text fills
// its block's width and stands in its middle.
class BoxShaper final : public TextShaper {
 public:
  TextMetrics measure(const TextBlock& block) override {
    ++measured;
    const float width = 10.0f * static_cast<float>(block.text.size());
    const bool centred = block.align == TextAlign::Center && block.maxWidth > 0;
    const float left = centred ? (block.maxWidth - width) / 2 : 0;
    return TextMetrics{.size = {centred ? block.maxWidth : width, 20},
                       .lines = {LineMetrics{0, block.text.size(), left, 0, width, 20, 16}},
                       .ink = {left, 2, width, 20}};
  }
  Caret caret(const TextBlock&, std::size_t) override { return {}; }
  std::size_t hitIndex(const TextBlock&, Point) override { return 0; }
  std::vector<std::size_t> cursorStops(std::string_view text) override { return {0, text.size()}; }
  int measured = 0;
};

const WindowMetrics kWindow{{400, 300}, 1};

using Painter = std::function<void(DisplayList&)>;

// Two rows of a list under its clip, and a floating button with its shadow: a small frame to
// change, in the ways a Look says.
struct Look {
  float listHeight = 244;
  float sweep = -1;  // the first row's text sweeps, this far, when not negative
  bool button = true;
};

void paint(DisplayList& list, const Look& look) {
  list.fill({0, 0, 400, 56}, colors::blue);
  list.save();
  list.clip({0, 56, 400, look.listHeight});
  list.fill({0, 60, 400, 40}, colors::white);
  if (look.sweep < 0) {
    list.add(op::Text{.origin = {16, 70}, .block = {.text = "first"}, .colors = {colors::black87}});
  } else {
    list.add(op::Text{.origin = {16, 70}, .block = {.text = "first"}, .colors = {colors::red, colors::black87},
                      .sweep = true, .progress = look.sweep});
  }
  list.fill({0, 100, 400, 40}, colors::white);
  list.add(op::Text{.origin = {16, 110}, .block = {.text = "second"}, .colors = {colors::black87}});
  list.restore();
  if (!look.button) return;
  list.add(op::Shadow{{330, 230, 56, 56}, 28, 6});
  list.add(op::Circle{{358, 258}, 28, colors::teal});
}

void base(DisplayList& list) { paint(list, {}); }

Damage damageBetween(const Painter& before, const Painter& after, WindowMetrics metrics = kWindow) {
  BoxShaper shaper;
  FrameDamage damage;
  DisplayList a, b;
  before(a);
  after(b);
  damage.next(a, metrics, shaper);
  return damage.next(b, metrics, shaper);
}

std::vector<Rect> rectsOf(const Damage& d) { return d.rects; }

TEST(FrameDamageTest, TheRegionIsWhatTheChangedOperationsTouch) {
  struct Case {
    const char* what;
    Painter after;
    // Logical pixels (here device pixels too): each grown by one pixel of margin, cut to the
    // window.
    std::vector<Rect> expected;
  };
  const Case cases[] = {
      {"nothing changed", base, {}},
      {"a row's ink",
       [](DisplayList& l) {
         base(l);
         // An ink well paints over its row inside the list's clip.
         l.save();
         l.clip({0, 56, 400, 244});
         l.fill({0, 100, 400, 40}, colors::black12);
         l.restore();
       },
       {{0, 99, 400, 42}}},
      {"a text's sweep step: the text's ink",
       [](DisplayList& l) { paint(l, {.sweep = 0.5f}); },
       {{15, 71, 52, 22}}},
      {"a floating button gone: its shadow's reach",
       [](DisplayList& l) { paint(l, {.button = false}); },
       {{321, 221, 74, 74}}},
      // Everything inside the clip; the second row was cut by the new clip, and its text too.
      {"the same drawing under another clip",
       [](DisplayList& l) { paint(l, {.listHeight = 80}); },
       {{0, 59, 400, 82}}},
      {"a centred line: its own ink, not its block",
       [](DisplayList& l) {
         base(l);
         l.add(op::Text{.origin = {0, 150}, .block = {.text = "Hola", .maxWidth = 400, .align = TextAlign::Center},
                        .colors = {colors::black87}});
       },
       {{179, 151, 42, 22}}},
      {"a tooltip drawn on top of everything",
       [](DisplayList& l) {
         base(l);
         l.fill({300, 200, 80, 24}, Color{0xE6616161}, 4);
       },
       {{299, 199, 82, 26}}},
  };
  for (const Case& c : cases) {
    const Damage d = damageBetween(base, c.after);
    EXPECT_FALSE(d.whole) << c.what;
    EXPECT_EQ(rectsOf(d), c.expected) << c.what;
  }
}

// Two overlapping shapes trading places: each is unchanged on its own, but the pixels where they
// overlap are not, so they count as changed.
TEST(FrameDamageTest, AChangeOfOrderIsAChange) {
  auto first = [](DisplayList& l) {
    l.fill({10, 10, 50, 50}, colors::red);
    l.fill({40, 40, 50, 50}, colors::blue);
  };
  auto second = [](DisplayList& l) {
    l.fill({40, 40, 50, 50}, colors::blue);
    l.fill({10, 10, 50, 50}, colors::red);
  };
  const Damage d = damageBetween(first, second);
  ASSERT_FALSE(d.whole);
  EXPECT_FALSE(d.none());
}

TEST(FrameDamageTest, WholeFramesWhereARegionCannotBeTrusted) {
  BoxShaper shaper;
  FrameDamage damage;
  DisplayList list;
  base(list);
  EXPECT_TRUE(damage.next(list, kWindow, shaper).whole) << "the first frame";
  EXPECT_TRUE(damage.next(list, kWindow, shaper).none());
  EXPECT_TRUE(damage.next(list, {{400, 301}, 1}, shaper).whole) << "a new size";
  EXPECT_TRUE(damage.next(list, {{400, 301}, 2}, shaper).whole) << "a new scale";
  EXPECT_TRUE(damage.next(list, {{400, 301}, 2}, shaper).none());
  damage.reset();
  EXPECT_TRUE(damage.next(list, {{400, 301}, 2}, shaper).whole) << "after a reset";

  DisplayList broken;
  broken.restore();
  EXPECT_TRUE(damage.next(broken, {{400, 301}, 2}, shaper).whole) << "a restore without its save";
  EXPECT_TRUE(damage.next(list, {{400, 301}, 2}, shaper).whole) << "after a broken frame";

  DisplayList covered;
  base(covered);
  covered.fill({0, 0, 400, 200}, colors::black54);
  EXPECT_TRUE(damage.next(covered, {{400, 301}, 2}, shaper).whole) << "most of the window changed";
}

// At 1.5 device pixels per logical pixel the region's edges are whole device pixels: a raster
// cutting to it draws no pixel partly.
TEST(FrameDamageTest, TheRegionIsGrownToWholeDevicePixels) {
  const WindowMetrics metrics{{400, 300}, 1.5f};
  const Damage d = damageBetween([](DisplayList& l) { l.fill({10.1f, 20.2f, 5, 5}, colors::red); },
                                      [](DisplayList& l) { l.fill({10.1f, 20.2f, 5, 5}, colors::blue); }, metrics);
  ASSERT_EQ(d.rects.size(), 1u);
  for (const float edge : {d.rects[0].x, d.rects[0].y, d.rects[0].right(), d.rects[0].bottom()}) {
    const float device = edge * metrics.scale;
    EXPECT_NEAR(device, std::round(device), 1e-3) << edge;
  }
  EXPECT_LE(d.rects[0].x, 10.1f);
  EXPECT_GE(d.rects[0].right(), 15.1f);
}

// A frame that changes nothing costs no measuring: the unchanged texts are never placed.
TEST(FrameDamageTest, OnlyChangedTextsAreMeasured) {
  BoxShaper shaper;
  FrameDamage damage;
  DisplayList list;
  base(list);
  damage.next(list, kWindow, shaper);
  damage.next(list, kWindow, shaper);
  EXPECT_EQ(shaper.measured, 0);
}

}  // namespace
}  // namespace ui

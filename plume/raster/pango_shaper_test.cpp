/*
 * Runs the shaper on the bundled fonts and checks that sample texts find glyphs, that metrics
 * follow size, weight, wrapping and line limits, and that cursor stops, carets and hits agree. The
 * fonts are loaded once for the suite, while each test has its own shaper and so starts with an
 * empty cache.
 */
#include "plume/raster/pango_shaper.h"

#include <gtest/gtest.h>

#include "plume/raster/fonts.h"

namespace plume::raster {
namespace {

class PangoShaperTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { fonts_ = new Fonts(PLUME_FONTS_DIR); }
  static void TearDownTestSuite() { delete fonts_; }
  // Refers to the suite's fonts, so it must be gone before they are deleted; it ends with each
  // test.
  PangoShaper shaper_{*fonts_};
  static Fonts* fonts_;
};
Fonts* PangoShaperTest::fonts_ = nullptr;

TEST_F(PangoShaperTest, EveryScriptFindsAGlyphInTheBundledFonts) {
  for (const char* text : {"Lirra", "你好世界", "Crème brûlée", "\xee\xa1\x93"}) {
    gfx::TextBlock block{.text = text, .font = {.family = text[0] == '\xee' ? gfx::FontFamily::Icons : gfx::FontFamily::Text, .size = 20}};
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(shaper_.layout(block)), 0) << text;
    EXPECT_GT(shaper_.measure(block).size.width, 10) << text;
  }
}

TEST_F(PangoShaperTest, MetricsFollowSizeWeightAndWrapping) {
  gfx::TextBlock regular{.text = "Synchronize Learning Records", .font = {.size = 20}};
  gfx::TextBlock bold = regular;
  bold.font.weight = 700;
  gfx::TextBlock big = regular;
  big.font.size = 40;
  auto r = shaper_.measure(regular);
  EXPECT_GT(shaper_.measure(bold).size.width, r.size.width + 2);
  EXPECT_NEAR(shaper_.measure(big).size.width, 2 * r.size.width, 1.0f) << "unhinted metrics scale linearly";
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_GT(r.firstBaseline(), 10);

  gfx::TextBlock wrapped = regular;
  // Half of the natural width cannot hold the text on one line.
  wrapped.maxWidth = r.size.width / 2;
  auto w = shaper_.measure(wrapped);
  EXPECT_GE(w.lines.size(), 2u);
  EXPECT_LE(w.size.width, wrapped.maxWidth);
  EXPECT_EQ(w.lines[1].start, w.lines[0].end);
  EXPECT_EQ(regular.text[w.lines[0].end - 1], ' ') << "the break is after a space";

  wrapped.maxLines = 1;
  auto cut = shaper_.measure(wrapped);
  EXPECT_TRUE(cut.truncated);
  EXPECT_EQ(cut.lines.size(), 1u);
}

TEST_F(PangoShaperTest, CursorStopsCaretsAndHitsAgree) {
  const std::string text = "ae\xcc\x81z你";  // a, e + combining acute, z, a Han character
  // Offsets are bytes: the accent fills 2 and 3 and belongs to the e, so neither is a stop, and
  // the last character fills 5 to 7.
  EXPECT_EQ(shaper_.cursorStops(text), (std::vector<std::size_t>{0, 1, 4, 5, 8}));
  EXPECT_EQ(shaper_.characterCount(text), 4u);
  EXPECT_EQ(shaper_.cursorStops(""), std::vector<std::size_t>{0});

  gfx::TextBlock block{.text = text, .font = {.size = 30}};
  float previous = -1;
  for (std::size_t stop : shaper_.cursorStops(text)) {
    gfx::Caret c = shaper_.caret(block, stop);
    EXPECT_GT(c.x, previous);
    EXPECT_GT(c.height, 20);
    previous = c.x;
    // Half a pixel right of the caret is still the near half of the next character, so the hit
    // must return the same stop.
    EXPECT_EQ(shaper_.hitIndex(block, {c.x + 0.5f, c.height / 2}), stop);
  }
  EXPECT_EQ(shaper_.hitIndex(block, {-50, 5}), 0u);
  EXPECT_EQ(shaper_.hitIndex(block, {5000, 5}), text.size());
}

}  // namespace
}  // namespace plume::raster

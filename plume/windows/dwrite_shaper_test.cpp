#include "plume/windows/dwrite_shaper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "plume/windows/reference/scenes.h"
#include "plume/windows/reference/shaping_table.h"
#include "plume/windows/test_support.h"

namespace plume::windows {
namespace {

using testing::raster;

// Horizontal extents come from the same design advances on both systems, but the two shaping
// engines kern and round a little differently: one pixel plus half a percent of the length.
float horizontalTolerance(float value) { return 1.0f + 0.005f * std::abs(value); }
// Vertical metrics come from the same font tables by the same rule.
constexpr float kVerticalTolerance = 0.05f;

reference::ShapingTable linuxTable() {
  std::ifstream file(testing::kReferenceDir / "shaping.txt");
  std::stringstream text;
  text << file.rdbuf();
  return reference::readTable(text.str());
}

TEST(DWriteShaperTest, MeasuresTheReferenceCasesAsTheLinuxShaper) {
  const reference::ShapingTable expected = linuxTable();
  const reference::ShapingTable measured = reference::measureAll(raster().shaper());
  ASSERT_EQ(measured.cases.size(), expected.cases.size());
  for (std::size_t i = 0; i < expected.cases.size(); ++i) {
    const auto& want = expected.cases[i];
    const auto& got = measured.cases[i];
    SCOPED_TRACE(want.name);
    EXPECT_NEAR(got.metrics.size.width, want.metrics.size.width, horizontalTolerance(want.metrics.size.width));
    EXPECT_NEAR(got.metrics.size.height, want.metrics.size.height, kVerticalTolerance);
    EXPECT_EQ(got.metrics.truncated, want.metrics.truncated);
    ASSERT_EQ(got.metrics.lines.size(), want.metrics.lines.size());
    for (std::size_t l = 0; l < want.metrics.lines.size(); ++l) {
      const auto& a = got.metrics.lines[l];
      const auto& b = want.metrics.lines[l];
      SCOPED_TRACE("line " + std::to_string(l));
      EXPECT_EQ(a.start, b.start);
      EXPECT_EQ(a.end, b.end);
      EXPECT_NEAR(a.left, b.left, horizontalTolerance(b.left + b.width));
      EXPECT_NEAR(a.width, b.width, horizontalTolerance(b.width));
      EXPECT_NEAR(a.top, b.top, kVerticalTolerance);
      EXPECT_NEAR(a.height, b.height, kVerticalTolerance);
      EXPECT_NEAR(a.baseline, b.baseline, kVerticalTolerance);
    }
    ASSERT_EQ(got.stops, want.stops);
    for (std::size_t s = 0; s < want.stops.size(); ++s) {
      SCOPED_TRACE("caret at " + std::to_string(want.stops[s]));
      EXPECT_NEAR(got.carets[s].x, want.carets[s].x, horizontalTolerance(want.carets[s].x));
      EXPECT_NEAR(got.carets[s].top, want.carets[s].top, kVerticalTolerance);
      EXPECT_NEAR(got.carets[s].height, want.carets[s].height, kVerticalTolerance);
    }
  }
  ASSERT_EQ(measured.graphemes.size(), expected.graphemes.size());
  for (std::size_t i = 0; i < expected.graphemes.size(); ++i) {
    EXPECT_EQ(measured.graphemes[i].stops, expected.graphemes[i].stops) << expected.graphemes[i].name;
  }
}

TEST(DWriteShaperTest, HitsFindTheStopUnderEachCaret) {
  gfx::TextShaper& shaper = raster().shaper();
  for (const auto& c : reference::shapingCases()) {
    if (c.block.maxLines > 0) continue;  // an ellipsis hides the cut stops
    SCOPED_TRACE(c.name);
    for (std::size_t stop : shaper.cursorStops(c.block.text)) {
      const gfx::Caret caret = shaper.caret(c.block, stop);
      EXPECT_EQ(shaper.hitIndex(c.block, {caret.x + 0.3f, caret.top + caret.height / 2}), stop);
    }
  }
  const gfx::TextBlock block{.text = "ae\xcc\x81z", .font = {.size = 30}};
  EXPECT_EQ(shaper.hitIndex(block, {-50, 5}), 0u);
  EXPECT_EQ(shaper.hitIndex(block, {5000, 5}), block.text.size());
  EXPECT_EQ(shaper.hitIndex(block, {5000, 500}), block.text.size()) << "below the last line";
}

TEST(DWriteShaperTest, WeightAndSizeChangeTheMeasure) {
  gfx::TextShaper& shaper = raster().shaper();
  gfx::TextBlock regular{.text = "Synchronize Learning Records", .font = {.size = 20}};
  gfx::TextBlock bold = regular;
  bold.font.weight = 700;
  gfx::TextBlock big = regular;
  big.font.size = 40;
  const float width = shaper.measure(regular).size.width;
  EXPECT_GT(shaper.measure(bold).size.width, width + 2);
  EXPECT_NEAR(shaper.measure(big).size.width, 2 * width, 1.0f) << "natural metrics scale linearly";
}

// Letters that no bundled font has come out as the bundle's missing-glyph box, never from a
// font of the system's (Wine's DirectWrite sees the Linux fonts, which have Hebrew): a narrow vav
// and a wide shin then take the same space.
TEST(DWriteShaperTest, CharactersTheBundleLacksDoNotComeFromTheSystemsFonts) {
  gfx::TextShaper& shaper = raster().shaper();
  const gfx::TextBlock vav{.text = "\xD7\x95", .font = {.size = 40}};
  gfx::TextBlock shin = vav;
  shin.text = "\xD7\xA9";
  const float vavWidth = shaper.measure(vav).size.width;
  EXPECT_GT(vavWidth, 5);
  EXPECT_FLOAT_EQ(shaper.measure(shin).size.width, vavWidth);
}

}  // namespace
}  // namespace plume::windows

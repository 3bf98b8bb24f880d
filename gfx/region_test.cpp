/*
 * Checks how PixelRegion merges rectangles and how logical damage becomes device pixels. Two
 * tables compare exact rectangle lists, so they pin the order that merging leaves as well as the
 * shapes. A random run checks the looser rule that added pixels stay covered and the limit holds,
 * whatever the merges were.
 */
#include "gfx/region.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace gfx {
namespace {

bool covers(const PixelRegion& region, int x, int y) {
  for (const PixelRect& r : region.rects()) {
    if (x >= r.x && y >= r.y && x < r.right() && y < r.bottom()) return true;
  }
  return false;
}

TEST(PixelRegionTest, MergesWhatCostsNoMorePixelsAndKeepsApartWhatWould) {
  struct Case {
    const char* what;
    std::vector<PixelRect> added;
    std::vector<PixelRect> expected;
  };
  // In the bridging case the third rectangle first joins the left one (250 pixels against 100 +
  // 200), and that result then takes in the right one (300 against 250 + 100). In the last case
  // the squares at y 0 and y 12 union to 220 pixels, a growth of 20, while the next cheapest pair
  // would grow by 900; the union is added anew and so ends up last.
  const Case cases[] = {
      {"one inside another", {{0, 0, 100, 100}, {10, 10, 5, 5}}, {{0, 0, 100, 100}}},
      {"side by side", {{0, 0, 10, 20}, {10, 0, 10, 20}}, {{0, 0, 20, 20}}},
      {"a sweep's two lines far apart", {{0, 0, 100, 10}, {0, 500, 100, 10}}, {{0, 0, 100, 10}, {0, 500, 100, 10}}},
      {"a third rectangle bridging two", {{0, 0, 10, 10}, {20, 0, 10, 10}, {5, 0, 20, 10}}, {{0, 0, 30, 10}}},
      {"empty ones add nothing", {{5, 5, 0, 10}, {5, 5, 10, -1}}, {}},
      {"past the limit the cheapest pair merges",
       {{0, 0, 10, 10}, {100, 0, 10, 10}, {200, 0, 10, 10}, {300, 0, 10, 10}, {0, 12, 10, 10}},
       {{100, 0, 10, 10}, {200, 0, 10, 10}, {300, 0, 10, 10}, {0, 0, 10, 22}}},
  };
  for (const Case& c : cases) {
    PixelRegion region;
    for (const PixelRect& r : c.added) region.add(r);
    EXPECT_EQ(region.rects(), c.expected) << c.what;
  }
}

// Whatever is added, every pixel of it stays inside the region, which never holds more than its
// limit of rectangles.
TEST(PixelRegionTest, NeverLosesAPixel) {
  // The fixed seed gives the same rectangles on each run, so a failing round can be repeated.
  std::mt19937 random(20);
  for (int round = 0; round < 200; ++round) {
    PixelRegion region;
    std::vector<PixelRect> added;
    // Up to twelve rectangles, so that many rounds go past kMaxRects and exercise the forced
    // merges too.
    const int count = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) {
      // Sides run from 1 to 15, so no rectangle is empty, and the small range of positions makes
      // overlaps common.
      const PixelRect r{static_cast<int>(random() % 60), static_cast<int>(random() % 60),
                        1 + static_cast<int>(random() % 15), 1 + static_cast<int>(random() % 15)};
      added.push_back(r);
      region.add(r);
    }
    ASSERT_LE(region.rects().size(), PixelRegion::kMaxRects);
    for (const PixelRect& r : added) {
      for (int y = r.y; y < r.bottom(); ++y) {
        for (int x = r.x; x < r.right(); ++x) ASSERT_TRUE(covers(region, x, y)) << "round " << round;
      }
    }
  }
}

TEST(DamageTest, DevicePixelsRoundOutwardInsideTheFrame) {
  struct Case {
    const char* what;
    Damage damage;
    float scale;
    std::vector<PixelRect> expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The expected values assume the 200 x 100 frame passed below. In the cut case x runs from -5 to
  // 295 and becomes 0 to 200, and y from 90 to 140 becomes 90 to 100.
  const Case cases[] = {
      {"whole", Damage::everything(), 2, {{0, 0, 200, 100}}},
      {"nothing", Damage::nothing(), 2, {}},
      {"fractions grow to whole pixels", {false, {{10.2f, 5.5f, 3, 1}}}, 1, {{10, 5, 4, 2}}},
      // 2/3 of a logical pixel is one device pixel at 1.5: the toolkit's grown rectangles keep
      // their pixels exactly, float rounding notwithstanding.
      {"grown at 1.5", {false, {{2.0f / 3, 4.0f / 3, 20.0f / 3, 2.0f / 3}}}, 1.5f, {{1, 2, 10, 1}}},
      {"cut to the frame", {false, {{-5, 90, 300, 50}}}, 1, {{0, 90, 200, 10}}},
      {"outside the frame", {false, {{300, 300, 5, 5}}}, 1, {}},
      {"nobody knows where", {false, {{nan, 0, 5, 5}}}, 1, {{0, 0, 200, 100}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(devicePixels(c.damage, c.scale, 200, 100).rects(), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace gfx

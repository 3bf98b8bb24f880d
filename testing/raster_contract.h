#pragma once
// The promise every raster makes about regions (gfx/raster.h), checked the same way for each: a
// region drawn over the pixels of another frame holds, pixel for pixel, what a draw of the whole
// list leaves there, and outside it the other frame's pixels are untouched. Exact: one pixel off
// would stay on screen until something else covers it.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gfx/display_list.h"
#include "gfx/raster.h"

namespace lirra::testing {

namespace raster_contract {

// A frame of the kinds of drawing the widgets make: bars, a card with a rounded clip and a
// shadow, texts (one sweeping), an icon, a gradient, a stroke, and a scaled corner with a
// sweeping text inside its rounded clip. (Not turned: the widgets never turn anything, and
// Wine's Direct2D rasterises a turned edge a pixel differently in a target bound elsewhere.)
inline gfx::DisplayList frame(float sweep, gfx::Color accent) {
  using namespace gfx;
  DisplayList l;
  l.fill({0, 0, 240, 28}, colors::blue);
  l.add(op::Text{.origin = {12, 5}, .block = {.text = "Lirra", .font = {.size = 15, .weight = 700}},
                 .colors = {colors::white}});
  l.add(op::Shadow{{16, 40, 140, 70}, 6, 4});
  l.save();
  l.clip({16, 40, 140, 70}, 6);
  l.fill({16, 40, 140, 70}, colors::white);
  l.add(op::Gradient{{16, 40, 140, 12}, {16, 0}, {156, 0}, {{0, accent}, {1, colors::white}}});
  l.add(op::Text{.origin = {24, 56}, .block = {.text = "Hola. Hello. 你好", .font = {.size = 13}},
                 .colors = {colors::red, colors::black87}, .sweep = true, .progress = sweep});
  l.add(op::Text{.origin = {24, 80}, .block = {.text = "\xee\xa1\x93", .font = {.family = FontFamily::Icons, .size = 20}},
                 .colors = {accent}});
  l.restore();
  l.add(op::Stroke{{170.5f, 45.5f, 50, 30}, 4, 1.5f, accent});
  l.add(op::Circle{{200, 100}, 14.5f, accent.withAlpha(0xC0)});
  l.save();
  l.add(op::Transform{.xx = 1.25f, .yy = 0.8f, .x0 = 170.3f, .y0 = 112.6f});
  l.clip({0, 0, 40, 20}, 5);
  l.fill({-5, -5, 60, 40}, accent);
  l.add(op::Text{.origin = {4, 2}, .block = {.text = "Aa", .font = {.size = 14}}, .colors = {colors::white, colors::blue},
                 .sweep = true, .progress = sweep});
  l.restore();
  return l;
}

}  // namespace raster_contract

// Checks regions of a changed frame drawn over the frame before, at two scales and with regions
// of one and of several rectangles at odd places.
inline void expectRegionsDrawLikeWholeFrames(gfx::Raster& raster) {
  using gfx::PixelRect;
  const gfx::DisplayList before = raster_contract::frame(0.2f, gfx::colors::teal);
  const gfx::DisplayList after = raster_contract::frame(0.7f, gfx::colors::orange);
  struct Case {
    const char* what;
    std::vector<PixelRect> rects;  // at scale 1; scaled with the frame
  };
  const Case cases[] = {
      {"the whole frame", {{0, 0, 240, 140}}},
      {"the sweeping text", {{17, 53, 131, 22}}},
      {"through the card's rounded corner and its shadow", {{10, 35, 37, 29}}},
      {"a pixel", {{201, 99, 1, 1}}},
      {"three apart", {{0, 0, 45, 30}, {150, 40, 90, 50}, {171, 110, 30, 27}}},
      {"through the scaled corner", {{165, 105, 50, 35}}},
  };
  for (const float scale : {1.0f, 1.5f}) {
    const int width = static_cast<int>(240 * scale), height = static_cast<int>(140 * scale);
    const gfx::Image old = raster.drawImage(before.bytes(), scale, width, height, gfx::colors::white);
    const gfx::Image whole = raster.drawImage(after.bytes(), scale, width, height, gfx::colors::white);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " at scale " + std::to_string(scale));
      gfx::PixelRegion region;
      for (const PixelRect& r : c.rects) {
        region.add(PixelRect{static_cast<int>(r.x * scale), static_cast<int>(r.y * scale),
                             static_cast<int>(r.width * scale), static_cast<int>(r.height * scale)}
                       .intersection({0, 0, width, height}));
      }
      gfx::Image drawn = old;
      raster.draw(after.bytes(), scale, gfx::PixelBuffer::of(drawn), region, gfx::colors::white);
      int wrong = 0;
      std::string first;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          bool inside = false;
          for (const PixelRect& r : region.rects()) inside = inside || r.contains({x, y, 1, 1});
          const std::uint32_t expected = inside ? whole.at(x, y) : old.at(x, y);
          if (drawn.at(x, y) == expected) continue;
          if (wrong++ == 0) {
            char buffer[96];
            std::snprintf(buffer, sizeof buffer, "first at %d,%d (%s the region): %08x, expected %08x", x, y,
                          inside ? "inside" : "outside", drawn.at(x, y), expected);
            first = buffer;
          }
        }
      }
      EXPECT_EQ(wrong, 0) << first;
    }
  }
}

}  // namespace lirra::testing

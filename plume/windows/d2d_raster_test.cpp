#include "plume/windows/d2d_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "gfx/display_list.h"
#include "plume/windows/png.h"
#include "plume/windows/reference/scenes.h"
#include "plume/windows/test_support.h"

namespace plume::windows {
namespace {

using testing::raster;

int channel(std::uint32_t px, int shift) { return static_cast<int>((px >> shift) & 0xFF); }

int channelDifference(std::uint32_t a, std::uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 32; shift += 8) most = std::max(most, std::abs(channel(a, shift) - channel(b, shift)));
  return most;
}

// Geometry: every pixel within kChannelTolerance of the Linux raster's, except pixels on an edge
// of the Linux image (one that differs from a neighbour by more than kEdgeContrast), which may
// differ at will, as long as they stay under kEdgeFraction of the frame. Direct2D under Wine
// draws geometry without antialiasing, so an edge pixel is either in or out where the Linux
// raster blends; a shape off by two pixels or more, a wrong colour or a missing clip still
// fails. The tolerance covers blending and gradient ramp rounding, and the shadow layers' steps.
constexpr int kChannelTolerance = 6;
constexpr int kEdgeContrast = kChannelTolerance;
constexpr double kEdgeFraction = 0.04;

std::string compareGeometry(const Image& drawn, const Image& reference) {
  auto onEdge = [&](int x, int y) {
    const std::uint32_t here = reference.at(x, y);
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= reference.width || ny >= reference.height) continue;
        if (channelDifference(reference.at(nx, ny), here) > kEdgeContrast) return true;
      }
    }
    return false;
  };
  int interior = 0, edge = 0, worst = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < reference.height; ++y) {
    for (int x = 0; x < reference.width; ++x) {
      const int d = channelDifference(drawn.at(x, y), reference.at(x, y));
      if (d <= kChannelTolerance) continue;
      if (onEdge(x, y)) {
        ++edge;
        continue;
      }
      if (interior++ == 0) firstX = x, firstY = y;
      worst = std::max(worst, d);
    }
  }
  const double allowed = kEdgeFraction * reference.width * reference.height;
  std::string out;
  if (interior > 0) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%d pixels off the edges differ (worst %d, first at %d,%d: %08x, Linux %08x); ",
                  interior, worst, firstX, firstY, drawn.at(firstX, firstY), reference.at(firstX, firstY));
    out += buffer;
  }
  if (edge > allowed) out += std::to_string(edge) + " edge pixels differ, more than " + std::to_string(allowed) + "; ";
  return out;
}

// Text: antialiasing differs between the two glyph rasterisers, so a text region compares by
// what the eye checks. Ink is a pixel's distance from the background (0..1); the region's inked
// pixels (ink > 0.2) must have the same box within kBoxTolerance device pixels, the same total
// ink within kInkTolerance, and in each column slice the same ink (kSliceInkTolerance) and the
// same mean colour of the solid pixels (ink > 0.8) within kColourTolerance per channel. A missing
// or extra glyph, a wrong size or place, a wrong colour or sweep position fails.
constexpr int kBoxTolerance = 2;
constexpr double kInkTolerance = 0.12;
constexpr double kSliceInkTolerance = 0.25;
constexpr int kColourTolerance = 24;

struct Ink {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  double total = 0;
  double solid = 0;
  double red = 0, green = 0, blue = 0;  // summed over solid pixels
};

Ink inkOf(const Image& image, gfx::Color background, int x0, int y0, int x1, int y1) {
  Ink ink;
  const std::uint32_t bg = background.argb;
  for (int y = std::max(y0, 0); y < std::min(y1, image.height); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, image.width); ++x) {
      const std::uint32_t px = image.at(x, y);
      const double amount = channelDifference(px, bg) / 255.0;
      ink.total += amount;
      if (amount > 0.2) {
        ink.left = std::min(ink.left, x), ink.top = std::min(ink.top, y);
        ink.right = std::max(ink.right, x), ink.bottom = std::max(ink.bottom, y);
      }
      if (amount > 0.8) {
        ink.solid += 1;
        ink.red += channel(px, 16), ink.green += channel(px, 8), ink.blue += channel(px, 0);
      }
    }
  }
  return ink;
}

std::string compareText(const Image& drawn, const Image& reference, const reference::Scene& scene) {
  std::string out;
  for (const auto& region : scene.text) {
    const int x0 = static_cast<int>(region.device.x), y0 = static_cast<int>(region.device.y);
    const int x1 = static_cast<int>(region.device.right()), y1 = static_cast<int>(region.device.bottom());
    const Ink got = inkOf(drawn, scene.background, x0, y0, x1, y1);
    const Ink want = inkOf(reference, scene.background, x0, y0, x1, y1);
    auto fail = [&](const std::string& what) { out += region.name + ": " + what + "; "; };
    if (want.right < 0) {
      fail("the reference has no ink");
      continue;
    }
    if (std::abs(got.left - want.left) > kBoxTolerance || std::abs(got.top - want.top) > kBoxTolerance ||
        std::abs(got.right - want.right) > kBoxTolerance || std::abs(got.bottom - want.bottom) > kBoxTolerance) {
      fail("ink box " + std::to_string(got.left) + "," + std::to_string(got.top) + "-" + std::to_string(got.right) +
           "," + std::to_string(got.bottom) + ", Linux " + std::to_string(want.left) + "," + std::to_string(want.top) +
           "-" + std::to_string(want.right) + "," + std::to_string(want.bottom));
    }
    if (std::abs(got.total - want.total) > kInkTolerance * want.total) {
      fail("ink " + std::to_string(got.total) + ", Linux " + std::to_string(want.total));
    }
    // Slices across the Linux ink box.
    const int width = want.right + 1 - want.left;
    for (int s = 0; s < region.slices; ++s) {
      const int sx0 = want.left + width * s / region.slices, sx1 = want.left + width * (s + 1) / region.slices;
      const Ink g = inkOf(drawn, scene.background, sx0, y0, sx1, y1);
      const Ink w = inkOf(reference, scene.background, sx0, y0, sx1, y1);
      const std::string slice = "slice " + std::to_string(s) + " ";
      if (std::abs(g.total - w.total) > kSliceInkTolerance * w.total + 2) {
        fail(slice + "ink " + std::to_string(g.total) + ", Linux " + std::to_string(w.total));
      }
      if (w.solid < 4) continue;
      if (g.solid < 1) {
        fail(slice + "has no solid pixel");
        continue;
      }
      const double dr = g.red / g.solid - w.red / w.solid, dg = g.green / g.solid - w.green / w.solid,
                   db = g.blue / g.solid - w.blue / w.solid;
      if (std::max({std::abs(dr), std::abs(dg), std::abs(db)}) > kColourTolerance) {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "colour %.0f,%.0f,%.0f, Linux %.0f,%.0f,%.0f", g.red / g.solid,
                      g.green / g.solid, g.blue / g.solid, w.red / w.solid, w.green / w.solid, w.blue / w.solid);
        fail(slice + buffer);
      }
    }
  }
  return out;
}

TEST(D2DRasterTest, DrawsTheReferenceScenesAsTheLinuxRaster) {
  std::filesystem::create_directories(testing::kOutputDir);
  for (const auto& scene : reference::scenes()) {
    SCOPED_TRACE(scene.name);
    const Image drawn = raster().draw(scene.list.bytes(), scene.scale, scene.width, scene.height, scene.background);
    const Image reference = readPng(testing::kReferenceDir / (scene.name + ".png"));
    ASSERT_EQ(reference.width, scene.width);
    ASSERT_EQ(reference.height, scene.height);
    const std::string differences =
        scene.text.empty() ? compareGeometry(drawn, reference) : compareText(drawn, reference, scene);
    if (!differences.empty()) {
      const auto path = testing::kOutputDir / (scene.name + ".png");
      writePng(drawn, path);
      ADD_FAILURE() << differences << "drawn: " << path.string();
    }
  }
}

}  // namespace
}  // namespace plume::windows

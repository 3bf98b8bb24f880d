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
#include "testing/raster_contract.h"

namespace plume::windows {
namespace {

using gfx::Image;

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
// same mean colour of the solid pixels (inked at least 90% of the most inked one) within
// kColourTolerance per channel. A missing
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
  auto amountAt = [&](int x, int y) { return channelDifference(image.at(x, y), bg) / 255.0; };
  x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, image.width), y1 = std::min(y1, image.height);
  // Solid pixels are those inked nearly as much as the most inked one (a light colour on white
  // never inks fully).
  double most = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) most = std::max(most, amountAt(x, y));
  }
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const std::uint32_t px = image.at(x, y);
      const double amount = amountAt(x, y);
      ink.total += amount;
      if (amount > 0.2) {
        ink.left = std::min(ink.left, x), ink.top = std::min(ink.top, y);
        ink.right = std::max(ink.right, x), ink.bottom = std::max(ink.bottom, y);
      }
      if (amount > 0.2 && amount >= 0.9 * most) {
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
    const Image drawn = raster().drawImage(scene.list.bytes(), scene.scale, scene.width, scene.height, scene.background);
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

TEST(D2DRasterTest, PixelsArePremultipliedAndShapesLandOnDevicePixelsAtTheScale) {
  gfx::DisplayList list;
  list.fill({10, 10, 20, 10}, gfx::Color{0x80FF0000});  // half-transparent red
  list.save();
  list.clip({0, 0, 5, 5});
  list.fill({0, 0, 50, 50}, gfx::Color{0xFF0000FF});  // clipped to the top-left corner
  list.restore();
  const Image image = raster().drawImage(list.bytes(), 2, 80, 80);
  EXPECT_EQ(image.at(19, 19), 0u) << "outside the rectangle at scale 2";
  EXPECT_EQ(image.at(21, 21), 0x80800000u) << "premultiplied: alpha 0x80 halves the red";
  EXPECT_EQ(image.at(59, 39), 0x80800000u);
  EXPECT_EQ(image.at(60, 40), 0u);
  EXPECT_EQ(image.at(9, 9), 0xFF0000FFu) << "inside the clip";
  EXPECT_EQ(image.at(10, 10), 0u) << "the clip ends at 5 logical = 10 device pixels";

  const Image cleared = raster().drawImage(gfx::DisplayList().bytes(), 1, 4, 4, gfx::Color{0x80FFFFFF});
  EXPECT_EQ(cleared.at(3, 3), 0x80808080u) << "the background is premultiplied too";
}

TEST(D2DRasterTest, RowsGoStrideApartAndThePaddingStaysUntouched) {
  gfx::DisplayList list;
  list.fill({0, 0, 3, 2}, gfx::colors::teal);
  constexpr int kStride = 5 * 4;
  std::vector<std::uint32_t> buffer(5 * 2, 0xDEADBEEF);
  raster().draw(list.bytes(), 1, gfx::PixelBuffer{reinterpret_cast<std::uint8_t*>(buffer.data()), 3, 2, kStride},
                gfx::PixelRegion({0, 0, 3, 2}), gfx::colors::transparent);
  EXPECT_EQ(buffer, (std::vector<std::uint32_t>{0xFF009688, 0xFF009688, 0xFF009688, 0xDEADBEEF, 0xDEADBEEF,
                                                0xFF009688, 0xFF009688, 0xFF009688, 0xDEADBEEF, 0xDEADBEEF}));
}

TEST(D2DRasterTest, NoStateOutlivesItsFrame) {
  gfx::DisplayList full;
  full.fill({0, 0, 20, 20}, gfx::colors::blue);
  // Saves never restored, with clips of both kinds and a transform open; once complete, once cut
  // off by bytes that are no operation.
  gfx::DisplayList open;
  open.save();
  open.clip({0, 0, 2, 2});
  open.clip({0, 0, 2, 2}, 1);
  open.translate({5, 5});
  for (bool malformed : {false, true}) {
    SCOPED_TRACE(malformed ? "malformed" : "complete");
    std::vector<std::uint8_t> bytes(open.bytes().begin(), open.bytes().end());
    if (malformed) {
      bytes.push_back(0xEE);
      EXPECT_THROW(raster().drawImage(bytes, 1, 20, 20), gfx::DecodeError);
    } else {
      raster().drawImage(bytes, 1, 20, 20);
    }
    const Image next = raster().drawImage(full.bytes(), 1, 20, 20);
    EXPECT_EQ(next.at(0, 0), 0xFF2196F3u);
    EXPECT_EQ(next.at(19, 19), 0xFF2196F3u) << "the next frame is neither clipped nor moved";
  }
}

TEST(D2DRasterTest, NothingIsDrawnAfterARestoreWithoutItsSave) {
  gfx::DisplayList list;
  list.fill({0, 0, 10, 10}, gfx::colors::red);
  list.restore();
  list.fill({10, 0, 10, 10}, gfx::colors::blue);
  const Image image = raster().drawImage(list.bytes(), 1, 20, 10);
  EXPECT_EQ(image.at(5, 5), 0xFFF44336u);
  EXPECT_EQ(image.at(15, 5), 0u) << "as the Linux raster, which stops at the unmatched restore";
}

TEST(D2DRasterTest, ItalicTextLeansRight) {
  // Ink of the upper and lower half of a capital I: an oblique face moves the top to the right.
  auto inkCentres = [](bool italic) {
    gfx::DisplayList list;
    list.add(gfx::op::Text{.origin = {10, 0}, .block = {.text = "I", .font = {.size = 60, .italic = italic}},
                           .colors = {gfx::colors::black}});
    const Image image = raster().drawImage(list.bytes(), 1, 60, 80, gfx::colors::white);
    double top = 0, topInk = 0, bottom = 0, bottomInk = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const double ink = 255 - channel(image.at(x, y), 0);
        (y < 40 ? top : bottom) += ink * x;
        (y < 40 ? topInk : bottomInk) += ink;
      }
    }
    return top / topInk - bottom / bottomInk;
  };
  EXPECT_NEAR(inkCentres(false), 0, 0.5);
  EXPECT_GT(inkCentres(true), 3);
}

TEST(D2DRasterTest, ARegionIsDrawnAsTheWholeFrameWouldBeAndNothingElse) {
  lirra::testing::expectRegionsDrawLikeWholeFrames(raster());
}

// A figure, not a limit: how long a 1280x720 frame of the list screen takes.
TEST(D2DRasterTest, ListScreenFrameTime) {
  const gfx::DisplayList list = reference::listScreen();
  std::vector<double> times;
  Image image;
  for (int i = 0; i < 6; ++i) {
    const auto start = std::chrono::steady_clock::now();
    image = raster().drawImage(list.bytes(), 1, 1280, 720);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  EXPECT_EQ(image.at(640, 20), 0xFF2196F3u) << "the app bar";
  std::printf("list screen 1280x720 on Direct2D: first frame %.1f ms, then best %.1f ms\n", times.front(),
              *std::min_element(times.begin() + 1, times.end()));
}

}  // namespace
}  // namespace plume::windows

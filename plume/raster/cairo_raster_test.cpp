#include "plume/raster/cairo_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "gfx/display_list.h"
#include "plume/raster/png.h"
#include "testing/raster_contract.h"

// Fontconfig keeps parser and cache allocations of the configuration it builds until the
// process ends, without a pointer the leak checker can see; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace plume::raster {
namespace {

using gfx::op::Text;

using gfx::Image;

CairoRaster& raster() {
  static CairoRaster r(PLUME_FONTS_DIR);
  return r;
}

std::uint8_t alphaOf(std::uint32_t px) { return px >> 24; }
std::uint8_t redOf(std::uint32_t px) { return (px >> 16) & 0xFF; }
std::uint8_t blueOf(std::uint32_t px) { return px & 0xFF; }

TEST(CairoRasterTest, ShapesLandOnDevicePixelsAtTheScale) {
  gfx::DisplayList list;
  list.fill({10, 10, 20, 10}, gfx::Color{0x80FF0000});  // half-transparent red
  list.save();
  list.clip({0, 0, 5, 5});
  list.fill({0, 0, 50, 50}, gfx::Color{0xFF0000FF});  // clipped to the top-left corner
  list.restore();
  Image image = raster().drawImage(list.bytes(), 2, 80, 80, gfx::colors::transparent);

  EXPECT_EQ(image.at(19, 19), 0u) << "outside the rectangle at scale 2";
  EXPECT_EQ(image.at(21, 21), 0x80800000u) << "premultiplied: alpha 0x80 halves the red";
  EXPECT_EQ(image.at(59, 39), 0x80800000u);
  EXPECT_EQ(image.at(60, 40), 0u);
  EXPECT_EQ(image.at(9, 9), 0xFF0000FFu) << "inside the clip";
  EXPECT_EQ(image.at(10, 10), 0u) << "the clip ends at 5 logical = 10 device pixels";
}

TEST(CairoRasterTest, SweepRunsFromTheLastColourToTheFirst) {
  auto frameAt = [](float progress) {
    gfx::DisplayList list;
    list.add(Text{.origin = {0, 0},
                  .block = {.text = "████████", .font = {.size = 40}},
                  .colors = {gfx::colors::red, gfx::colors::blue},
                  .sweep = true,
                  .progress = progress});
    return raster().drawImage(list.bytes(), 1, 400, 60);
  };
  auto inkColours = [](const Image& image) {
    int red = 0, blue = 0;
    for (auto px : image.pixels) {
      if (alphaOf(px) < 0xF0) continue;
      if (redOf(px) > 0xE0 && blueOf(px) < 0x40) ++red;
      if (blueOf(px) > 0xE0 && redOf(px) < 0x40) ++blue;
    }
    return std::pair{red, blue};
  };
  auto [red0, blue0] = inkColours(frameAt(0));
  EXPECT_EQ(red0, 0);
  EXPECT_GT(blue0, 100);
  auto [red1, blue1] = inkColours(frameAt(1));
  EXPECT_GT(red1, 100);
  EXPECT_EQ(blue1, 0);
  auto [redHalf, blueHalf] = inkColours(frameAt(0.5f));
  EXPECT_GT(redHalf, 10);
  EXPECT_GT(blueHalf, 10);
}

TEST(CairoRasterTest, MalformedListThrows) {
  const std::uint8_t bad[] = {0xEE, 1, 2};
  EXPECT_THROW(raster().drawImage(bad, 1, 10, 10), gfx::DecodeError);
}

TEST(CairoRasterTest, PngRoundTripsAndMissingFontsFail) {
  gfx::DisplayList list;
  list.add(gfx::op::Circle{{16, 16}, 10, gfx::colors::teal});
  list.add(Text{.origin = {2, 2}, .block = {.text = "Ag"}, .colors = {gfx::colors::black}});
  Image image = raster().drawImage(list.bytes(), 1, 32, 32, gfx::colors::white);
  auto path = std::filesystem::temp_directory_path() / "plume_raster_test.png";
  writePng(image, path);
  Image back = readPng(path);
  std::filesystem::remove(path);
  EXPECT_EQ(back.width, 32);
  EXPECT_EQ(back.pixels, image.pixels);
  EXPECT_TRUE(readPng(path).pixels.empty());

  auto empty = std::filesystem::temp_directory_path() / "plume_raster_no_fonts";
  std::filesystem::create_directories(empty);
  EXPECT_THROW(CairoRaster{empty}, FontError);
  std::filesystem::remove(empty);
}

TEST(CairoRasterTest, ARegionIsDrawnAsTheWholeFrameWouldBeAndNothingElse) {
  lirra::testing::expectRegionsDrawLikeWholeFrames(raster());
}

// The Linux package ships no font files: its fonts folder holds links into the font packages it
// depends on. The same files reached through links must give the same glyphs as the copies.
TEST(CairoRasterTest, FontsReachedThroughLinksDrawAsTheCopiesDo) {
  namespace fs = std::filesystem;
  // In the build tree rather than a fresh temporary folder: the font scan's cache is kept per
  // folder path, and a new path each run would leave another cache file behind every time.
  const fs::path links = PLUME_FONT_LINKS_DIR;
  fs::remove_all(links);
  fs::create_directories(links);
  int linked = 0;
  for (const auto& font : fs::directory_iterator(PLUME_FONTS_DIR)) {
    fs::create_symlink(fs::relative(font.path(), links), links / font.path().filename());
    ++linked;
  }
  ASSERT_GE(linked, 3);

  gfx::DisplayList list;
  list.add(Text{.origin = {4, 4}, .block = {.text = "Crème brûlée [ˈθjelo]", .font = {.size = 24}},
                .colors = {gfx::colors::black}});
  list.add(Text{.origin = {4, 40}, .block = {.text = "你好世界", .font = {.size = 24, .weight = 700}},
                .colors = {gfx::colors::black}});
  list.add(Text{.origin = {4, 76}, .block = {.text = "\xee\xa1\x93", .font = {.family = gfx::FontFamily::Icons, .size = 24}},
                .colors = {gfx::colors::black}});
  Image throughLinks = CairoRaster(links).drawImage(list.bytes(), 2, 640, 220, gfx::colors::white);
  Image fromCopies = raster().drawImage(list.bytes(), 2, 640, 220, gfx::colors::white);
  fs::remove_all(links);

  EXPECT_EQ(throughLinks.pixels, fromCopies.pixels);
  // Equal blank images would prove nothing: each of the three lines (36 logical pixels apart)
  // must have drawn something.
  for (int line = 0; line < 3; ++line) {
    const auto from = fromCopies.pixels.begin() + (4 + 36 * line) * 2 * fromCopies.width;
    const auto inked = std::count_if(from, from + 64 * fromCopies.width,
                                     [](std::uint32_t px) { return px != 0xFFFFFFFFu; });
    EXPECT_GT(inked, 100) << "line " << line;
  }
}

}  // namespace
}  // namespace plume::raster

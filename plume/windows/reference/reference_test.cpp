// The committed references are the Linux raster's and shaper's own output: if the Cairo raster
// or the Pango shaper changes what they draw or measure, this fails, and the references are
// made again (plume_reference_update) before the Windows backend is compared with them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "plume/raster/cairo_raster.h"
#include "plume/raster/png.h"
#include "plume/windows/reference/scenes.h"
#include "plume/windows/reference/shaping_table.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace plume::reference {
namespace {

const std::filesystem::path kReferences = PLUME_REFERENCE_DIR;

raster::CairoRaster& cairo() {
  static raster::CairoRaster r(PLUME_FONTS_DIR);
  return r;
}

int channelDifference(std::uint32_t a, std::uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  }
  return most;
}

// One unit of rounding either way: the same packages draw the same pixels, but pixman picks its
// code path by processor.
constexpr int kChannelTolerance = 1;

TEST(ReferenceTest, CairoStillDrawsTheReferenceImages) {
  for (const auto& scene : scenes()) {
    SCOPED_TRACE(scene.name);
    auto drawn = cairo().drawImage(scene.list.bytes(), scene.scale, scene.width, scene.height, scene.background);
    auto reference = raster::readPng(kReferences / (scene.name + ".png"));
    ASSERT_EQ(reference.width, scene.width);
    ASSERT_EQ(reference.height, scene.height);
    int worst = 0, off = 0;
    for (std::size_t i = 0; i < drawn.pixels.size(); ++i) {
      const int d = channelDifference(drawn.pixels[i], reference.pixels[i]);
      worst = std::max(worst, d);
      off += d > kChannelTolerance;
    }
    EXPECT_EQ(off, 0) << "worst channel difference " << worst;
  }
}

TEST(ReferenceTest, PangoStillMeasuresTheReferenceTable) {
  std::ifstream file(kReferences / "shaping.txt");
  ASSERT_TRUE(file) << "missing " << (kReferences / "shaping.txt");
  std::stringstream text;
  text << file.rdbuf();
  const ShapingTable reference = readTable(text.str());
  const ShapingTable measured = measureAll(cairo().shaper());
  // The table keeps three decimals.
  EXPECT_EQ(writeTable(measured), writeTable(reference));
  ASSERT_EQ(measured.cases.size(), reference.cases.size());
  EXPECT_EQ(measured.graphemes.size(), reference.graphemes.size());
}

}  // namespace
}  // namespace plume::reference

/*
 * Checks Fonts against real folders: an emptied temporary one that the tests fill file by file,
 * and the bundled one. The failures are provoked through D2DRaster, which is given the folder and
 * lets the FontError out, while the lookups, metrics and reload() are tried on Fonts itself.
 */
#include "plume/windows/fonts.h"

#include <gtest/gtest.h>

#include <fstream>

#include "plume/windows/d2d_raster.h"
#include "plume/windows/test_support.h"

namespace plume::windows {
namespace {

class FontsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears first as well, since a run that was cut short never reaches TearDown().
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The message of the FontError a raster on `dir` fails with.
  static std::string failure(const std::filesystem::path& dir) {
    try {
      D2DRaster raster(dir);
    } catch (const FontError& e) {
      return e.what();
    }
    return "no FontError";
  }

  const std::filesystem::path dir_ = std::filesystem::temp_directory_path() / "plume_windows_fonts_test";
};

TEST_F(FontsTest, AMissingOrFontlessFolderFailsSayingWhich) {
  EXPECT_EQ(failure(dir_), "no font in " + dir_.string());
  // Has a font's extension but not its contents, so it passes the name filter and is dropped at
  // analysis.
  std::ofstream(dir_ / "Broken.ttf") << "not a font";
  std::ofstream(dir_ / "notes.txt") << "Roboto";
  EXPECT_EQ(failure(dir_), "no font in " + dir_.string());
  const std::string missing = failure(dir_ / "missing");
  // rfind from position 0 tests the start only; the rest is the system's own wording.
  EXPECT_EQ(missing.rfind("cannot read fonts from " + (dir_ / "missing").string() + ": ", 0), 0u) << missing;
}

TEST_F(FontsTest, OnlyTheFolderFontsAreLoaded) {
  std::filesystem::copy_file(testing::kFontsDir / "MaterialIcons-Regular.ttf", dir_ / "MaterialIcons-Regular.ttf");
  Fonts fonts(dir_);
  EXPECT_EQ(fonts.collection()->GetFontFamilyCount(), 1u);
  EXPECT_NE(fonts.match(L"Material Icons", 400, false), nullptr);
  EXPECT_EQ(fonts.match(L"Roboto", 400, false), nullptr);

  std::filesystem::copy_file(testing::kFontsDir / "Roboto-Regular.ttf", dir_ / "Roboto-Regular.ttf");
  fonts.reload();
  EXPECT_EQ(fonts.collection()->GetFontFamilyCount(), 2u);
  // This same lookup was just cached as null, so finding Roboto now also shows that reload()
  // emptied the cache.
  IDWriteFont* roboto = fonts.match(L"Roboto", 400, false);
  ASSERT_NE(roboto, nullptr);
  // The Linux shaper's line metrics of Roboto: ascent 1900 and descent 500 of 2048 units.
  EXPECT_NEAR(fonts.metrics(roboto).ascent, 1900.0f / 2048, 1e-6);
  EXPECT_NEAR(fonts.metrics(roboto).descent, 500.0f / 2048, 1e-6);
}

TEST(BundledFontsTest, EveryFaceOfTheCollectionsLoads) {
  Fonts fonts(testing::kFontsDir);
  // Roboto, Material Icons and the ten faces of each Noto Sans CJK collection.
  EXPECT_EQ(fonts.collection()->GetFontFamilyCount(), 12u);
  IDWriteFont* bold = fonts.match(L"Roboto", 700, false);
  ASSERT_NE(bold, nullptr);
  // The match is the nearest weight there is, so a pointer alone would not prove that the bold
  // face was loaded.
  EXPECT_EQ(bold->GetWeight(), DWRITE_FONT_WEIGHT_BOLD);
  IDWriteFont* cjkBold = fonts.match(Fonts::kFallbackFamily, 700, false);
  ASSERT_NE(cjkBold, nullptr);
  EXPECT_EQ(cjkBold->GetWeight(), DWRITE_FONT_WEIGHT_BOLD);
}

}  // namespace
}  // namespace plume::windows

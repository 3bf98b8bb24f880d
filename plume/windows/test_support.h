#pragma once
// What the Windows raster tests share: one raster on the bundled fonts for the whole run, and
// the reference files' place.

#include <filesystem>

#include "plume/windows/d2d_raster.h"

namespace plume::windows::testing {

inline const std::filesystem::path kFontsDir = PLUME_FONTS_DIR;
inline const std::filesystem::path kReferenceDir = PLUME_REFERENCE_DIR;
// Where a failing comparison leaves the image it drew.
inline const std::filesystem::path kOutputDir = PLUME_TEST_OUTPUT_DIR;

inline D2DRaster& raster() {
  static D2DRaster r(kFontsDir);
  return r;
}

}  // namespace plume::windows::testing

/*
 * Runs scaleFromSettings over a table of raw setting values, without reading the environment or an
 * X server.
 */
#include "plume/linux/display_scale.h"

#include <gtest/gtest.h>

namespace plume {
namespace {

TEST(DisplayScaleTest, SettingsDecideInOrder) {
  // In the second row both later sources would give 2, so 1.5 shows that the first setting wins.
  const struct {
    const char* lirra;
    const char* gdk;
    const char* resources;
    double expected;
  } cases[] = {
      {nullptr, nullptr, "", 1.0},
      {"1.5", "2", "Xft.dpi:\t192\n", 1.5},
      {nullptr, "2", "Xft.dpi:\t96\n", 2.0},
      {"", "", "Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 1.5},
      {"zero", nullptr, "Xft.dpi: 120", 1.25},  // unusable settings fall through
      {"0", "-1", "", 1.0},
      {"9", nullptr, "", 1.0},
      {nullptr, nullptr, "Xft.dpix:\t192\n", 1.0},
      {nullptr, nullptr, "Xft.dpi:\tlarge\n", 1.0},
  };
  for (const auto& c : cases) {
    // All rows share this assertion, so the printed inputs identify the failing one.
    EXPECT_DOUBLE_EQ(scaleFromSettings(c.lirra, c.gdk, c.resources), c.expected)
        << (c.lirra ? c.lirra : "-") << " " << (c.gdk ? c.gdk : "-") << " " << c.resources;
  }
}

}  // namespace
}  // namespace plume

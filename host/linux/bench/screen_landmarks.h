#pragma once
// What the benchmarks look for on Lirra's 1280x720 window at scale 1: places and colours of the
// list screen and the drill display, as their layouts and the Material palette put them.

#include "host/linux/bench/x_window.h"

namespace lirra::bench {

struct Area {
  int x;
  int y;
  int width;
  int height;
};

// The app bar's plain blue, right of the title: on screen from the first frame on.
constexpr Area kAppBar{600, 20, 16, 16};
constexpr Rgb kAppBarBlue = 0x2196F3;
// The column of the list rows' leading icons below the bar; the first 15 rows' icons are teal.
constexpr Area kRowIcons{20, 60, 32, 660};
constexpr Rgb kRowIconTeal = 0x009688;
// "Random play", the floating button at the bottom right.
constexpr int kRandomPlayX = 1235;
constexpr int kRandomPlayY = 676;
// A spot that the list screen paints white and the drill display black.
constexpr int kDrillProbeX = 900;
constexpr int kDrillProbeY = 130;
constexpr Rgb kDrillBlack = 0x000000;

inline bool anyPixel(XDisplay& display, Window window, const Area& area, Rgb colour) {
  return display.anyPixel(window, area.x, area.y, area.width, area.height, colour);
}

}  // namespace lirra::bench

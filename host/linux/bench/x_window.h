#pragma once
// Watching and clicking a real top-level window on the X display, as a user sees and uses it.
// The benchmarks decide what Lirra shows from the colours of its pixels (they know the screens'
// palette) and click with xdotool, so the click travels the X server's input path.

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>

namespace lirra::bench {

// A colour as 0xRRGGBB.
using Rgb = std::uint32_t;

// Whether two colours differ by at most `tolerance` in each channel.
bool near(Rgb a, Rgb b, int tolerance = 8);

class XDisplay {
 public:
  // Opens $DISPLAY; throws when there is none.
  XDisplay();
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // The viewable top-level window of process `pid` (by its _NET_WM_PID), if there is one now.
  std::optional<Window> findWindow(long pid);

  // Whether any pixel of the rectangle (window coordinates) is near `colour`. False while the
  // window cannot be read (not mapped yet, or gone).
  bool anyPixel(Window window, int x, int y, int width, int height, Rgb colour);
  // The pixel at (x, y), or nothing while the window cannot be read.
  std::optional<Rgb> pixel(Window window, int x, int y);

 private:
  Display* display_;
};

// Clicks the primary button at (x, y) in `window` with xdotool; throws when xdotool fails.
void click(Window window, int x, int y);

}  // namespace lirra::bench

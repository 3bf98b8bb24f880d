#pragma once
// Watching and clicking a real top-level window on the X display, as a user sees and uses it.
// The benchmarks decide what Lirra shows from the colours of its pixels (they know the screens'
// palette) and click with xdotool, so the click travels the X server's input path as a user's
// does.

#include <memory>
#include <optional>

#include "testing/x_display.h"

namespace lirra::bench {

using testing::near;
using testing::Rgb;
using testing::XDisplay;
using Window = unsigned long;

// The display DISPLAY names (the one lirra is started on); throws when there is none.
std::unique_ptr<XDisplay> openDisplay();

// The viewable top-level window of process `pid`, if there is one now.
std::optional<Window> findWindow(XDisplay& display, long pid);

// Clicks the primary button at (x, y) in `window` with xdotool; throws when xdotool fails.
void click(Window window, int x, int y);

}  // namespace lirra::bench

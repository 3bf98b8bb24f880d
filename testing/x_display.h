#pragma once
// An X display that tests and benchmarks run lirra on, and what a user does to its window: look
// at it, click, drag, and close it the way a window manager's close button does.
//
// Input goes through the XTEST extension, so the program receives the same device events a real
// mouse produces. Coordinates are window-relative pixels; colours are 0xRRGGBB.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lirra::testing {

using Rgb = std::uint32_t;

// Whether two colours differ by at most `tolerance` in each channel.
bool near(Rgb a, Rgb b, int tolerance = 8);

// A window's pixels, 0xRRGGBB, row by row.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

struct Point {
  int x = 0;
  int y = 0;
};

class XDisplay {
 public:
  // A private Xvfb started for this process (stopped when the object goes), or else the display
  // DISPLAY names. Null, with the reason in `whyNot`, when neither can be had.
  static std::unique_ptr<XDisplay> open(std::string& whyNot);
  // The display DISPLAY names, which the programs this process starts use as well. Null, with
  // the reason in `whyNot`, when there is none.
  static std::unique_ptr<XDisplay> current(std::string& whyNot);
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // The value for a child's DISPLAY variable.
  const std::string& name() const { return name_; }

  // The mapped top-level window of process `pid` (by its _NET_WM_PID), or 0 when it has none yet.
  unsigned long windowOf(pid_t pid);
  // The window's current pixels, or those of a rectangle of it; empty while the window cannot
  // be read (not mapped yet, or gone).
  Image capture(unsigned long window);
  Image capture(unsigned long window, int x, int y, int width, int height);
  // Whether any pixel of the rectangle is near `colour`.
  bool anyPixel(unsigned long window, int x, int y, int width, int height, Rgb colour);
  // The pixel at (x, y), or nothing while the window cannot be read.
  std::optional<Rgb> pixel(unsigned long window, int x, int y);
  void click(unsigned long window, Point at);
  // Presses at `from`, moves to `to` in small steps, releases: a swipe.
  void drag(unsigned long window, Point from, Point to);
  // Gives the window the keyboard and presses and releases the key of an X keysym name
  // ("bracketleft", "End", "Return"); throws std::runtime_error for a key the keyboard lacks.
  void key(unsigned long window, const std::string& keysym);
  // What a window manager sends when the user closes a window (WM_DELETE_WINDOW).
  void requestClose(unsigned long window);

 private:
  XDisplay(void* display, std::string name, pid_t server);
  Point toRoot(unsigned long window, Point at);
  void pointer(Point root);

  void* display_;
  std::string name_;
  pid_t server_;
};

}  // namespace lirra::testing

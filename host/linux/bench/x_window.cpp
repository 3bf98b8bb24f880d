#include "host/linux/bench/x_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace lirra::bench {

namespace {

// A window that is being mapped or has just gone answers reads with an error; the benchmarks
// treat that as "nothing to see yet" instead of letting Xlib end the process.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

int channel(Rgb colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

}  // namespace

bool near(Rgb a, Rgb b, int tolerance) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(channel(a, shift) - channel(b, shift)) > tolerance) return false;
  }
  return true;
}

XDisplay::XDisplay() : display_(XOpenDisplay(nullptr)) {
  if (display_ == nullptr) throw std::runtime_error("no X display (DISPLAY is not set or cannot be opened)");
  XSetErrorHandler(&ignoreErrors);
}

XDisplay::~XDisplay() { XCloseDisplay(display_); }

std::optional<Window> XDisplay::findWindow(long pid) {
  const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", True);
  if (pidAtom == None) return std::nullopt;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) return std::nullopt;
  std::optional<Window> found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(display_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &value) == Success &&
        value != nullptr) {
      XWindowAttributes attributes;
      if (items == 1 && format == 32 && *reinterpret_cast<long*>(value) == pid &&
          XGetWindowAttributes(display_, children[i], &attributes) != 0 && attributes.map_state == IsViewable) {
        found = children[i];
      }
      XFree(value);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

bool XDisplay::anyPixel(Window window, int x, int y, int width, int height, Rgb colour) {
  XImage* image =
      XGetImage(display_, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  bool found = false;
  for (int row = 0; row < height && !found; ++row) {
    for (int column = 0; column < width && !found; ++column) {
      found = near(static_cast<Rgb>(XGetPixel(image, column, row) & 0xFFFFFF), colour);
    }
  }
  XDestroyImage(image);
  return found;
}

std::optional<Rgb> XDisplay::pixel(Window window, int x, int y) {
  XImage* image = XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  const auto value = static_cast<Rgb>(XGetPixel(image, 0, 0) & 0xFFFFFF);
  XDestroyImage(image);
  return value;
}

void click(Window window, int x, int y) {
  std::vector<std::string> args = {"xdotool", "mousemove", "--window", std::to_string(window),
                                   std::to_string(x), std::to_string(y), "click", "1"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot run xdotool (./dev setup installs it)");
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("xdotool could not click");
}

}  // namespace lirra::bench

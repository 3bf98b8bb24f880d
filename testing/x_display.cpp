/*
 * Drives an X display from a test: it starts or joins a server, finds a program's window by
 * process id, reads its pixels and sends it input. Window coordinates are translated to root
 * coordinates first, because XTEST moves the pointer in those. Input calls end in XSync, which
 * waits for the server but not for the program, so a test still has to wait for the effect. Where
 * this object started the server, its destructor also stops it and reaps the process.
 */
#include "testing/x_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace lirra::testing {
namespace {

Display* dpy(void* display) { return static_cast<Display*>(display); }

// A window that vanished between a query and its use is no failure of the test: the program may
// be closing. Such requests then simply do nothing.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// Starts Xvfb on a display number it chooses itself (-displayfd) and returns that name.
std::string startXvfb(pid_t& server, std::string& whyNot) {
  int pipeFds[2];
  // The pipe is made without close-on-exec, since Xvfb has to inherit the writing end to report
  // its display number.
  if (pipe(pipeFds) != 0) {
    whyNot = "no pipe for Xvfb";
    return {};
  }
  server = fork();
  if (server == 0) {
    // A test program that crashes takes its display with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(pipeFds[0]);
    // Its complaints about display numbers taken meanwhile (it moves on to the next) are noise.
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(null, 1);
    dup2(null, 2);
    const std::string fd = std::to_string(pipeFds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    // Reached only when execlp fails. _exit skips the exit handlers and stream buffers copied from
    // the parent; the closing pipe tells the parent.
    _exit(127);
  }
  // The parent must drop its own writing end, or read would never report the end of the pipe when
  // Xvfb dies early, and the loop below would hang.
  close(pipeFds[1]);
  std::string number;
  char c = 0;
  while (true) {
    // Blocks until Xvfb writes its number and a newline, which it does once it accepts
    // connections, so no further wait for the server is needed. After a failed fork no writer is
    // left and the first read returns 0.
    const ssize_t n = read(pipeFds[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    number += c;
  }
  close(pipeFds[0]);
  if (server < 0 || number.empty()) {
    if (server > 0) {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
    }
    // Callers take a positive pid as a server they must stop, so a reaped one must not be left
    // here.
    server = -1;
    whyNot = "Xvfb could not be started and DISPLAY is not set";
    return {};
  }
  return ":" + number;
}

}  // namespace

int channel(Rgb colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

// Compares the low three bytes one by one. With tolerance 8, 0x102030 is near 0x182030 (a
// difference of 8) but not 0x192030 (9).
bool near(Rgb a, Rgb b, int tolerance) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(channel(a, shift) - channel(b, shift)) > tolerance) return false;
  }
  return true;
}

std::unique_ptr<XDisplay> XDisplay::current(std::string& whyNot) {
  const char* given = std::getenv("DISPLAY");
  if (given == nullptr || *given == '\0') {
    whyNot = "DISPLAY is not set";
    return nullptr;
  }
  Display* display = XOpenDisplay(given);
  if (display == nullptr) {
    whyNot = std::string("cannot connect to the X display ") + given;
    return nullptr;
  }
  // The handler holds for the whole process. Xlib's default one would end the test program on the
  // first request to a vanished window.
  XSetErrorHandler(ignoreErrors);
  return std::unique_ptr<XDisplay>(new XDisplay(display, given, -1));
}

std::unique_ptr<XDisplay> XDisplay::open(std::string& whyNot) {
  // A display of our own: on a shared one, the windows of tests running in parallel (and of
  // anything else) would cover lirra's window, hiding its pixels and catching its clicks.
  pid_t server = -1;
  std::string name = startXvfb(server, whyNot);
  // With DISPLAY set, the fallback can succeed although whyNot already holds startXvfb's reason,
  // so the text counts only when the result is null. server stays -1 then, and a display that was
  // merely joined is never stopped.
  if (name.empty()) {
    const char* given = std::getenv("DISPLAY");
    if (given == nullptr || *given == '\0') return nullptr;
    name = given;
  }
  Display* display = XOpenDisplay(name.c_str());
  int event = 0, error = 0, major = 0, minor = 0;
  if (display == nullptr || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
    whyNot = display == nullptr ? "cannot connect to the X display " + name : "the X display " + name + " lacks XTEST";
    if (display != nullptr) XCloseDisplay(display);
    if (server > 0) {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
    }
    return nullptr;
  }
  XSetErrorHandler(ignoreErrors);
  return std::unique_ptr<XDisplay>(new XDisplay(display, name, server));
}

XDisplay::XDisplay(void* display, std::string name, pid_t server)
    : display_(display), name_(std::move(name)), server_(server) {}

XDisplay::~XDisplay() {
  XCloseDisplay(dpy(display_));
  if (server_ > 0) {
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
  }
}

unsigned long XDisplay::windowOf(pid_t pid) {
  Display* d = dpy(display_);
  // True asks only for an existing atom. If there is none, no client has ever named the property
  // and no window can match.
  const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", True);
  if (pidAtom == None) return 0;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    XWindowAttributes attributes;
    // Only direct children of the root are looked at, from the bottom of the stack up; the first
    // viewable match wins.
    if (XGetWindowAttributes(d, children[i], &attributes) == 0 || attributes.map_state != IsViewable) continue;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
            Success &&
        data != nullptr) {
      // Xlib hands out 32-bit properties as an array of long, which is 8 bytes on 64-bit Linux,
      // hence the read through unsigned long.
      if (format == 32 && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
        found = children[i];
      }
      XFree(data);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

Image XDisplay::capture(unsigned long window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(dpy(display_), window, &attributes) == 0) return {};
  return capture(window, 0, 0, attributes.width, attributes.height);
}

bool XDisplay::anyPixel(unsigned long window, int x, int y, int width, int height, Rgb colour) {
  // A failed capture has no pixels, so the answer is then false, the same as for a colour that is
  // not there.
  const Image image = capture(window, x, y, width, height);
  for (Rgb p : image.pixels) {
    if (near(p, colour)) return true;
  }
  return false;
}

std::optional<Rgb> XDisplay::pixel(unsigned long window, int x, int y) {
  const Image image = capture(window, x, y, 1, 1);
  if (image.pixels.empty()) return std::nullopt;
  return image.pixels[0];
}

Image XDisplay::capture(unsigned long window, int left, int top, int width, int height) {
  Display* d = dpy(display_);
  Image image;
  // For an unmapped window or a rectangle reaching outside it the server reports an error, which
  // ignoreErrors swallows; the null result becomes an image without pixels.
  XImage* x = XGetImage(d, window, left, top, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                        ZPixmap);
  if (x == nullptr) return image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int xx = 0; xx < image.width; ++xx) {
      // Row by row, as Image::at reads it: in an image 10 wide, x 3 and y 2 give index 23. The
      // mask drops whatever lies above the 24 colour bits.
      image.pixels[static_cast<std::size_t>(y) * image.width + xx] =
          static_cast<std::uint32_t>(XGetPixel(x, xx, y) & 0xFFFFFF);
    }
  }
  XDestroyImage(x);
  return image;
}

Point XDisplay::toRoot(unsigned long window, Point at) {
  Display* d = dpy(display_);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(d, window, DefaultRootWindow(d), at.x, at.y, &x, &y, &child);
  return {x, y};
}

void XDisplay::pointer(Point root) {
  // Screen -1 means the one the pointer is on now.
  XTestFakeMotionEvent(dpy(display_), -1, root.x, root.y, CurrentTime);
}

void XDisplay::click(unsigned long window, Point at) {
  Display* d = dpy(display_);
  pointer(toRoot(window, at));
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
}

void XDisplay::drag(unsigned long window, Point from, Point to) {
  Display* d = dpy(display_);
  const Point start = toRoot(window, from);
  const Point end = toRoot(window, to);
  pointer(start);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  constexpr int kSteps = 20;
  for (int i = 1; i <= kSteps; ++i) {
    // Multiplying before dividing keeps the steps even and the last one exact: from 100 to 150,
    // step 1 gives 102, step 3 gives 107 and step 20 gives 150.
    pointer({start.x + (end.x - start.x) * i / kSteps, start.y + (end.y - start.y) * i / kSteps});
  }
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
}

void XDisplay::key(unsigned long window, const std::string& keysym) {
  Display* d = dpy(display_);
  // No modifier is pressed along with the key, so "A" and "a" press the same one.
  const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysym.c_str()));
  if (code == 0) throw std::runtime_error("the keyboard has no key " + keysym);
  // No window manager gives the focus on a click here.
  XSetInputFocus(d, window, RevertToParent, CurrentTime);
  // The server holds the press back for a few milliseconds: a press that follows the release of
  // the same key within two is taken for the key's own repeat (SDL reads X events so).
  constexpr unsigned long kApartMs = 5;
  XTestFakeKeyEvent(d, code, True, kApartMs);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  XSync(d, False);
}

void XDisplay::requestClose(unsigned long window) {
  Display* d = dpy(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the message to the client that created the
  // window. It is a request: the program decides whether to close.
  XSendEvent(d, window, False, NoEventMask, &event);
  XSync(d, False);
}

}  // namespace lirra::testing

/*
 * Puts a filter in front of Xlib's process-wide error handler. It swallows BadWindow answers to
 * events sent to one remembered window and hands other errors to the handler it replaced.
 */
#include "plume/linux/late_wake_errors.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>
#include <mutex>

namespace plume {

namespace {

// Read on whichever thread Xlib reports an error.
std::atomic<unsigned long> wokenWindow{0};
XErrorHandler previousHandler = nullptr;

int filterErrors(Display* display, XErrorEvent* error) {
  // 0 means that no window has been named yet, and then nothing is dropped.
  const unsigned long window = wokenWindow.load();
  if (error->error_code == BadWindow && error->request_code == X_SendEvent && window != 0 &&
      error->resourceid == window) {
    return 0;
  }
  return previousHandler(display, error);
}

}  // namespace

void dropLateWakeErrors() {
  static std::once_flag installed;
  std::call_once(installed, [] { previousHandler = XSetErrorHandler(filterErrors); });
}

void expectLateWakesTo(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  // A later call replaces the id, so only the newest window is covered.
  wokenWindow = info.info.x11.window;
}

}  // namespace plume

#pragma once
// The engine's view on Windows: a child window that the host puts into its own window. It turns
// its messages into input events, follows its size and DPI, shows the newest frame with GDI, and
// gives the platform thread's loop its turns: a posted private message wakes it (at most one in
// flight), a window timer brings the loop's next deadline (see turn_timer.h for how finely).
//
// Made before the host has a place for it, the window waits under the system's message-only
// window, invisible, until the host adopts it (SetParent), and takes the DPI of its new place
// then. Every function but wake(), framePresented() and closeTopLevel() runs on the thread that
// made it, the platform thread.

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "plume/app_abi.h"
#include "plume/core/frame_mailbox.h"
#include "plume/windows/dpi.h"
#include "plume/windows/turn_timer.h"
#include "plume/windows/win32_input.h"

namespace plume::windows {

// What the view window asks the system about itself; tests answer for it.
struct ViewWindowQueries {
  // The DPI the window is drawn at.
  std::function<UINT(HWND)> dpiOf = windowDpi;
  // Whether a pointer is a touch, a pen or a mouse.
  PointerTypeQuery pointerTypeOf = systemPointerType;
};

class ViewWindow : private TurnTimer::System {
 public:
  class Delegate {
   public:
    virtual ~Delegate() = default;
    // Input from the user, and a resize event whenever the size or the scale changes.
    virtual void input(const PlumeInputEvent& event) = 0;
    // The size in device pixels or the scale changed (before the matching resize event).
    virtual void resized(int pixelWidth, int pixelHeight, double scale) = 0;
    // Woken, or the timer came due: the platform loop's turn.
    virtual void turn() = 0;
    // A frame given to show() reached the screen.
    virtual void frameShown() = 0;
  };

  // Makes the window, `width` x `height` device pixels. Throws std::runtime_error with the reason.
  ViewWindow(Delegate& delegate, int width, int height, ViewWindowQueries queries = {});
  ~ViewWindow() override;
  ViewWindow(const ViewWindow&) = delete;
  ViewWindow& operator=(const ViewWindow&) = delete;

  // Null once the window is gone.
  HWND handle() const { return hwnd_.load(); }
  // Device pixels per logical pixel.
  double scale() const { return dpi_ / 96.0; }

  // Any thread: a turn soon. Repeated wakes before the turn make one.
  void wake();
  // A turn at `deadline` (none for TimePoint::max()).
  void scheduleTurn(std::chrono::steady_clock::time_point deadline);
  // Any thread: the application presented a frame, `cost` after its drawing began; paced frames
  // may follow, so waits are kept fine for a while.
  void framePresented(std::chrono::steady_clock::duration cost);

  // Shows `frame` now and keeps it for repainting; gives back the frame it replaces.
  std::optional<Frame> show(Frame frame);

  // The window's DPI changed (the host's window moved to another monitor): a resize event at the
  // new scale follows.
  void setDpi(UINT dpi);

  // Any thread: asks the top-level window that holds the view to close, as its close box would.
  void closeTopLevel();
  // The application's title, on the view and on the top-level window that holds it.
  void setTitle(const std::string& utf8);

 private:
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT onMessage(UINT message, WPARAM wparam, LPARAM lparam);
  // Touch and pen; a mouse's pointer messages go on to the default handling.
  LRESULT onPointer(UINT message, WPARAM wparam, LPARAM lparam);
  // Whether the window has a new parent; it then takes the DPI of its new place.
  bool followParent();
  void sized(int width, int height);
  void announceSize();
  void paint();
  // The top-level window that holds the view, or null while nobody adopted it.
  HWND topLevel() const;

  // TurnTimer::System, on this window's timer.
  TurnTimer::Clock::time_point now() override;
  void setTimer(std::chrono::milliseconds wait) override;
  void killTimer() override;
  void wakeNow() override;
  void fineTick(bool fine) override;

  Delegate& delegate_;
  const std::function<UINT(HWND)> dpiOf_;
  std::atomic<HWND> hwnd_{nullptr};
  HWND parent_ = nullptr;
  UINT dpi_ = 96;
  int width_ = 0;
  int height_ = 0;
  // The size and DPI last announced.
  int announcedWidth_ = -1;
  int announcedHeight_ = -1;
  UINT announcedDpi_ = 0;
  InputTranslator translator_;
  bool trackingLeave_ = false;
  TurnTimer turnTimer_{*this};
  std::atomic<bool> wakePending_{false};
  std::optional<Frame> shown_;
  bool shownPainted_ = true;
};

}  // namespace plume::windows

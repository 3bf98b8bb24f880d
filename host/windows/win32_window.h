#pragma once
// Win32Window: the host's top-level window. It registers its window class once per process
// (and unregisters it with the last window object), opens a visible overlapped window placed in
// logical units of 96 DPI and scaled to its monitor, routes messages to a per-object handler
// with virtual hooks, keeps one child content window filling the client area and holding the
// focus, follows DPI changes to the rectangle the system suggests, keeps the client area from
// being sized below a minimum when given one, closes when the session ends, and posts the quit
// message when it is destroyed if asked to.
//
// Everything here runs on the thread that creates the window and runs its message loop.

#include <windows.h>

#include <optional>
#include <string>

class Win32Window {
 public:
  struct Point {
    Point(int x, int y) : x(x), y(y) {}
    int x;
    int y;
  };

  struct Size {
    Size(int width, int height) : width(width), height(height) {}
    int width;
    int height;
  };

  Win32Window();
  virtual ~Win32Window();

  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Opens the window (destroying one this object made before) at `origin` with `size`, both in
  // logical units, scaled by the DPI of the monitor nearest to the unscaled origin. True when
  // the window exists and OnCreate accepted it.
  bool OpenWindow(const std::wstring& title, const Point& origin, const Size& size);

  // Runs OnDestroy, destroys the native window if there is one, forgets the content, and
  // unregisters the window class when no window object is left.
  void Destroy();

  // With true, destroying the window posts the quit message that ends the message loop.
  void SetQuitOnDestroy(bool quit_on_destroy);

  // The smallest client area the user can size the window to, in logical units, scaled by the
  // DPI of the monitor the window is on (the window's minimum track size, WM_GETMINMAXINFO).
  // Without one the system's minimum holds.
  void SetMinimumSize(const Size& minimum);

  // What Windows shows beside a program that holds up a sign-out or a shutdown: set at
  // WM_QUERYENDSESSION, cleared once the close that WM_ENDSESSION brings is over (the engine's
  // drain saves the pending marks there), or at once when the session goes on.
  static constexpr const wchar_t* kShutdownReason = L"Saving your learning marks";

  // The system's calls that set and clear that reason. A test gives its own: Wine's do nothing.
  struct ShutdownReasonCalls {
    BOOL(WINAPI* create)(HWND, LPCWSTR) = ::ShutdownBlockReasonCreate;
    BOOL(WINAPI* destroy)(HWND) = ::ShutdownBlockReasonDestroy;
  };
  void SetShutdownReasonCalls(const ShutdownReasonCalls& calls);

  // The outer size of a window of `style` and `ex_style` (no menu) whose client area is `minimum`
  // logical units at `dpi`: each scaled side rounded up, so that no side of the client area falls
  // short, and the frame of that DPI added.
  static SIZE MinimumTrackSize(const Size& minimum, UINT dpi, DWORD style, DWORD ex_style);

  // Makes `content` the child that fills the client area and holds the focus. The child is not
  // destroyed by this class.
  void AttachContent(HWND content);

  RECT ClientArea();

  // The native window; null before OpenWindow and after the window was destroyed.
  HWND GetHandle() const { return window; }

 protected:
  // The window's messages after WM_NCCREATE. The base handles WM_DESTROY, WM_DPICHANGED,
  // WM_SIZE, WM_ACTIVATE, WM_QUERYENDSESSION and WM_ENDSESSION (the session ends: the window
  // closes before the system ends the process, with the shutdown reason set meanwhile) and, once
  // a minimum size is set, WM_GETMINMAXINFO, and passes the rest to the default window procedure.
  virtual LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

  // Runs once the native window exists; false makes OpenWindow fail.
  virtual bool OnCreate();

  // Runs when the window is torn down.
  virtual void OnDestroy();

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

  // Lets the system scale the caption and borders with the DPI, where it can.
  static void TryEnableNonClientDpiScaling(HWND hwnd);

  bool quit_on_destroy = false;
  HWND window = nullptr;
  HWND content = nullptr;
  std::optional<Size> minimum_size;
  ShutdownReasonCalls shutdown_reason_calls;
  bool shutdown_reason_set = false;

  // Clears the shutdown reason when one is set.
  void ClearShutdownReason(HWND hwnd);
};

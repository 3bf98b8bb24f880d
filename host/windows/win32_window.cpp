#include "host/windows/win32_window.h"

#include <algorithm>

#include "plume/plume.h"

namespace {

constexpr const wchar_t kWindowClassName[] = L"PLUME_RUNNER_WIN32_WINDOW";
// The icon group of the executable's resources.
constexpr int kIconResource = 101;

// Window objects alive in the process; the class is unregistered when the last one goes.
int live_window_count = 0;

// Whether the window class is registered; created on first use, kept until the process ends.
struct WindowClassRegistration {
  bool class_registered = false;
};

WindowClassRegistration& Registration() {
  static WindowClassRegistration* registration = new WindowClassRegistration();
  return *registration;
}

// Logical units times the monitor's scale, truncated toward zero.
int Scale(int value, double scale) { return static_cast<int>(value * scale); }

// Logical units at `dpi`, rounded up: a minimum never falls short of itself.
int ScaleUp(int value, UINT dpi) { return static_cast<int>((static_cast<long long>(value) * dpi + 95) / 96); }

}  // namespace

Win32Window::Win32Window() { ++live_window_count; }

Win32Window::~Win32Window() {
  --live_window_count;
  Destroy();
}

bool Win32Window::OpenWindow(const std::wstring& title, const Point& origin, const Size& size) {
  Destroy();

  WindowClassRegistration& registration = Registration();
  if (!registration.class_registered) {
    WNDCLASSW window_class{};
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = &Win32Window::WindowProc;
    window_class.cbClsExtra = 0;
    window_class.cbWndExtra = 0;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.hIcon = ::LoadIconW(window_class.hInstance, MAKEINTRESOURCEW(kIconResource));
    window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = nullptr;
    window_class.lpszMenuName = nullptr;
    window_class.lpszClassName = kWindowClassName;
    // A failed registration shows as a failed window creation below.
    ::RegisterClassW(&window_class);
    registration.class_registered = true;
  }

  const POINT target{origin.x, origin.y};
  HMONITOR monitor = ::MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
  const UINT dpi = PlumeMonitorDpi(monitor);
  const double scale = dpi / 96.0;

  HWND created = ::CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                   Scale(origin.x, scale), Scale(origin.y, scale), Scale(size.width, scale),
                                   Scale(size.height, scale), nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
  if (created == nullptr) return false;
  return OnCreate();
}

void Win32Window::Destroy() {
  OnDestroy();
  if (window != nullptr) {
    ::DestroyWindow(window);
    window = nullptr;
  }
  // The content went with the window (or is its owner's again): the next window's first WM_SIZE
  // must not reach it.
  content = nullptr;
  if (live_window_count == 0) {
    ::UnregisterClassW(kWindowClassName, nullptr);
    Registration().class_registered = false;
  }
}

void Win32Window::SetQuitOnDestroy(bool quit_on_destroy) { this->quit_on_destroy = quit_on_destroy; }

void Win32Window::SetMinimumSize(const Size& minimum) { minimum_size = minimum; }

void Win32Window::SetShutdownReasonCalls(const ShutdownReasonCalls& calls) { shutdown_reason_calls = calls; }

void Win32Window::ClearShutdownReason(HWND hwnd) {
  if (!shutdown_reason_set) return;
  shutdown_reason_calls.destroy(hwnd);
  shutdown_reason_set = false;
}

SIZE Win32Window::MinimumTrackSize(const Size& minimum, UINT dpi, DWORD style, DWORD ex_style) {
  RECT frame{0, 0, ScaleUp(minimum.width, dpi), ScaleUp(minimum.height, dpi)};
  // The frame at the window's own DPI where the system can tell it (Windows 10 1607 on), else at
  // the system's.
  using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
  const auto adjust = user32 == nullptr ? nullptr
                                        : reinterpret_cast<AdjustForDpi>(
                                              reinterpret_cast<void*>(::GetProcAddress(user32, "AdjustWindowRectExForDpi")));
  if (adjust == nullptr || !adjust(&frame, style, FALSE, ex_style, dpi)) ::AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

void Win32Window::AttachContent(HWND child) {
  content = child;
  ::SetParent(child, window);
  const RECT frame = ClientArea();
  ::MoveWindow(child, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
  ::SetFocus(child);
}

RECT Win32Window::ClientArea() {
  RECT frame{};
  ::GetClientRect(window, &frame);
  return frame;
}

LRESULT CALLBACK Win32Window::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    auto* self = static_cast<Win32Window*>(create->lpCreateParams);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    TryEnableNonClientDpiScaling(hwnd);
    self->window = hwnd;
    return ::DefWindowProcW(hwnd, message, wparam, lparam);
  }
  if (auto* self = reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
    return self->HandleMessage(hwnd, message, wparam, lparam);
  }
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  switch (message) {
    case WM_DESTROY:
      window = nullptr;
      Destroy();
      // The drain is over: nothing holds the session up any more. The handle is still valid here.
      ClearShutdownReason(hwnd);
      if (quit_on_destroy) ::PostQuitMessage(0);
      return 0;
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      ::SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE: {
      const RECT frame = ClientArea();
      if (content != nullptr) {
        ::MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
      }
      return 0;
    }
    case WM_ACTIVATE:
      if (content != nullptr) ::SetFocus(content);
      return 0;
    case WM_GETMINMAXINFO: {
      if (!minimum_size) return ::DefWindowProcW(window, message, wparam, lparam);
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      const UINT dpi = PlumeMonitorDpi(::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST));
      const SIZE least = MinimumTrackSize(*minimum_size, dpi, static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_STYLE)),
                                          static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
      // Never below the system's own minimum, which the message brings.
      limits->ptMinTrackSize.x = std::max(limits->ptMinTrackSize.x, least.cx);
      limits->ptMinTrackSize.y = std::max(limits->ptMinTrackSize.y, least.cy);
      return 0;
    }
    case WM_QUERYENDSESSION:
      // The session may end; the close it brings saves what is pending, and the system shows why
      // the program holds it up meanwhile instead of an unexplained "preventing shutdown".
      if (!shutdown_reason_set) shutdown_reason_set = shutdown_reason_calls.create(hwnd, kShutdownReason) != FALSE;
      return TRUE;
    case WM_ENDSESSION:
      // Sign-out, shutdown or an update's restart: the system ends the process once this
      // returns, and no WM_DESTROY comes. Close now, as the user's close would.
      if (wparam != FALSE) {
        ::DestroyWindow(hwnd);
      } else {
        ClearShutdownReason(hwnd);
      }
      return 0;
    default:
      return ::DefWindowProcW(window, message, wparam, lparam);
  }
}

bool Win32Window::OnCreate() { return true; }

void Win32Window::OnDestroy() {}

void Win32Window::TryEnableNonClientDpiScaling(HWND hwnd) {
  HMODULE user32 = ::LoadLibraryA("User32.dll");
  if (user32 == nullptr) return;
  using EnableNonClientDpiScalingFunction = BOOL(WINAPI*)(HWND);
  auto enable = reinterpret_cast<EnableNonClientDpiScalingFunction>(
      reinterpret_cast<void*>(::GetProcAddress(user32, "EnableNonClientDpiScaling")));
  if (enable != nullptr) {
    enable(hwnd);
    ::FreeLibrary(user32);
  }
}

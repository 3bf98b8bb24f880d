#include "plume/windows/view_window.h"

#include <timeapi.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "plume/windows/utf.h"
#include "plume/windows/win32_error.h"

namespace plume::windows {

namespace {

constexpr wchar_t kClassName[] = L"PlumeViewWindow";
// Private to the class: the platform loop's wake.
constexpr UINT kWakeMessage = WM_USER + 1;
constexpr UINT_PTR kTurnTimer = 1;

HINSTANCE thisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&thisModule), &module);
  return module;
}

void registerClass(WNDPROC proc) {
  static std::once_flag once;
  std::call_once(once, [proc] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = proc;
    windowClass.hInstance = thisModule();
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    // A class left registered by an earlier load of this module is as good.
    RegisterClassExW(&windowClass);
  });
}

}  // namespace

ViewWindow::ViewWindow(Delegate& delegate, int width, int height, ViewWindowQueries queries)
    : delegate_(delegate), dpiOf_(std::move(queries.dpiOf)), translator_(std::move(queries.pointerTypeOf)) {
  registerClass(&ViewWindow::windowProc);
  // The window exists before the host has a place for it; the host's SetParent makes it show.
  CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, width, height, HWND_MESSAGE,
                  nullptr, thisModule(), this);
  if (hwnd_ == nullptr) throw std::runtime_error("cannot make the view's window: " + errorText());
}

ViewWindow::~ViewWindow() {
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
}

LRESULT CALLBACK ViewWindow::windowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<ViewWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->hwnd_ = hwnd;
    self->parent_ = GetParent(hwnd);
    self->dpi_ = self->dpiOf_(hwnd);
  }
  auto* self = reinterpret_cast<ViewWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  return self->onMessage(message, wparam, lparam);
}

LRESULT ViewWindow::onMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case kWakeMessage:
      wakePending_ = false;
      delegate_.turn();
      return 0;
    case WM_TIMER:
      if (wparam != kTurnTimer) break;
      KillTimer(hwnd_, kTurnTimer);
      turnTimer_.timerFired();
      delegate_.turn();
      return 0;
    case WM_PAINT:
      paint();
      return 0;
    case WM_ERASEBKGND:
      // Painting covers every pixel.
      return 1;
    case WM_SIZE:
      followParent();
      sized(LOWORD(lparam), HIWORD(lparam));
      return 0;
    case WM_WINDOWPOSCHANGED:
      // Adopted at the size it already had, the window gets no WM_SIZE; this comes all the same.
      if (followParent()) {
        RECT client{};
        GetClientRect(hwnd_, &client);
        sized(client.right, client.bottom);
      }
      break;
    case WM_DPICHANGED_AFTERPARENT:
      setDpi(dpiOf_(hwnd_));
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_WANTTAB;
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // Keys go where the user clicked, and a drag goes on outside the window.
      if (GetFocus() != hwnd_) SetFocus(hwnd_);
      SetCapture(hwnd_);
      break;
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP:
      if ((wparam & (MK_LBUTTON | MK_MBUTTON | MK_RBUTTON)) == 0 && GetCapture() == hwnd_) ReleaseCapture();
      break;
    case WM_MOUSEMOVE:
      if (!trackingLeave_) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd_, 0};
        trackingLeave_ = TrackMouseEvent(&track) != FALSE;
      }
      break;
    case WM_MOUSELEAVE:
      trackingLeave_ = false;
      break;
    default:
      if (isPointerMessage(message)) return onPointer(message, wparam, lparam);
      break;
  }
  const auto event = translator_.translate(hwnd_, message, wparam, lparam, scale());
  if (event) delegate_.input(*event);
  switch (message) {
    // The system keys keep their meaning (Alt+F4, the window menu).
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
      return DefWindowProcW(hwnd_, message, wparam, lparam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
      return 0;
    default:
      return DefWindowProcW(hwnd_, message, wparam, lparam);
  }
}

LRESULT ViewWindow::onPointer(UINT message, WPARAM wparam, LPARAM lparam) {
  const auto input = translator_.translatePointer(hwnd_, message, wparam, lparam, scale());
  if (!input.touchOrPen) return DefWindowProcW(hwnd_, message, wparam, lparam);
  // Keys go where the user touched. A touch or a pen is captured by the window it went down in.
  if (message == WM_POINTERDOWN && input.event && GetFocus() != hwnd_) SetFocus(hwnd_);
  if (input.event) delegate_.input(*input.event);
  // Answered here, the contact makes no mouse messages and no gestures of the system's.
  return 0;
}

bool ViewWindow::followParent() {
  HWND parent = GetParent(hwnd_);
  if (parent == parent_) return false;
  parent_ = parent;
  // The DPI of the monitor its new place is on; under the message-only window it had the
  // system's.
  if (const UINT dpi = dpiOf_(hwnd_); dpi != 0) dpi_ = dpi;
  return true;
}

void ViewWindow::sized(int width, int height) {
  width_ = width;
  height_ = height;
  announceSize();
}

void ViewWindow::setDpi(UINT dpi) {
  if (dpi == 0) return;
  dpi_ = dpi;
  announceSize();
}

void ViewWindow::announceSize() {
  if (width_ == announcedWidth_ && height_ == announcedHeight_ && dpi_ == announcedDpi_) return;
  announcedWidth_ = width_;
  announcedHeight_ = height_;
  announcedDpi_ = dpi_;
  const double scale = this->scale();
  delegate_.resized(width_, height_, scale);
  // A minimised window has no size to lay out at; the next size after it is announced.
  if (width_ <= 0 || height_ <= 0) return;
  PlumeInputEvent event{};
  event.kind = PLUME_INPUT_RESIZE;
  event.width = width_ / scale;
  event.height = height_ / scale;
  event.scale = scale;
  event.modifiers = heldModifiers();
  event.time_us = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                 std::chrono::steady_clock::now().time_since_epoch())
                                                 .count());
  delegate_.input(event);
}

void ViewWindow::wake() {
  if (wakePending_.exchange(true)) return;
  // A window already gone takes no message; nothing is left to wake then.
  if (!PostMessageW(hwnd_, kWakeMessage, 0, 0)) wakePending_ = false;
}

void ViewWindow::scheduleTurn(std::chrono::steady_clock::time_point deadline) {
  if (hwnd_ == nullptr) return;
  turnTimer_.schedule(deadline);
}

void ViewWindow::framePresented(std::chrono::steady_clock::duration cost) { turnTimer_.framePresented(cost); }

TurnTimer::Clock::time_point ViewWindow::now() { return TurnTimer::Clock::now(); }

void ViewWindow::setTimer(std::chrono::milliseconds wait) {
  // Window timers wait at least USER_TIMER_MINIMUM (10 ms). Frames never wait on this one (a
  // presented frame wakes the thread); only the platform loop's own timers do.
  SetTimer(hwnd_, kTurnTimer,
           static_cast<UINT>(std::clamp<long long>(wait.count(), USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM)), nullptr);
}

void ViewWindow::killTimer() { KillTimer(hwnd_, kTurnTimer); }

void ViewWindow::wakeNow() { wake(); }

void ViewWindow::fineTick(bool fine) {
  if (fine) {
    timeBeginPeriod(1);
  } else {
    timeEndPeriod(1);
  }
}

std::optional<Frame> ViewWindow::show(Frame frame) {
  std::optional<Frame> previous = std::exchange(shown_, std::move(frame));
  shownPainted_ = false;
  if (hwnd_ != nullptr) {
    InvalidateRect(hwnd_, nullptr, FALSE);
    UpdateWindow(hwnd_);
  }
  return previous;
}

void ViewWindow::paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd_, &paint);
  if (dc == nullptr) {
    // Left invalid, the window would be sent WM_PAINT again at once, for ever.
    ValidateRect(hwnd_, nullptr);
    return;
  }
  RECT client{};
  GetClientRect(hwnd_, &client);
  int frameWidth = 0;
  int frameHeight = 0;
  if (shown_ && shown_->width > 0 && shown_->height > 0) {
    frameWidth = shown_->width;
    frameHeight = shown_->height;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = frameWidth;
    info.bmiHeader.biHeight = -frameHeight;  // rows top down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(frameWidth), static_cast<DWORD>(frameHeight), 0, 0, 0,
                      static_cast<UINT>(frameHeight), shown_->pixels.data(), &info, DIB_RGB_COLORS);
  }
  // What the frame does not cover (the window grew since it was drawn) is white, as frames are.
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  if (client.right > frameWidth) {
    const RECT right{frameWidth, 0, client.right, client.bottom};
    FillRect(dc, &right, white);
  }
  if (client.bottom > frameHeight) {
    const RECT below{0, frameHeight, std::min<LONG>(frameWidth, client.right), client.bottom};
    FillRect(dc, &below, white);
  }
  EndPaint(hwnd_, &paint);
  if (shown_ && !std::exchange(shownPainted_, true)) delegate_.frameShown();
}

HWND ViewWindow::topLevel() const {
  HWND window = hwnd_;
  if (window == nullptr) return nullptr;
  HWND root = GetAncestor(window, GA_ROOT);
  // Under the message-only window the view has no top level of a host's.
  if (root == nullptr || root == window || GetAncestor(root, GA_PARENT) != GetDesktopWindow()) return nullptr;
  return root;
}

void ViewWindow::closeTopLevel() {
  if (HWND root = topLevel()) PostMessageW(root, WM_CLOSE, 0, 0);
}

void ViewWindow::setTitle(const std::string& utf8) {
  const std::wstring title = wideOf(utf8);
  if (hwnd_ != nullptr) SetWindowTextW(hwnd_, title.c_str());
  if (HWND root = topLevel()) SetWindowTextW(root, title.c_str());
}

}  // namespace plume::windows

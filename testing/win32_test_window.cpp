/*
 * Ties a real Win32 window to a C++ object through the window's user data, so that the static
 * window procedure can find the object again. A message passes the test's handler, then the sizing
 * and quit handling here, then DefWindowProcW. The window procedure alone sets and clears hwnd_,
 * and the constructor and destructor rely on that to know whether a window exists.
 */
#include "testing/win32_test_window.h"

#include <stdexcept>

namespace lirra::testing {

namespace {
constexpr wchar_t kClassName[] = L"LirraTestTopLevelWindow";
}  // namespace

TestTopLevelWindow::TestTopLevelWindow(int width, int height, Handler handler) : handler_(std::move(handler)) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &TestTopLevelWindow::windowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kClassName;
  RegisterClassExW(&windowClass);  // fails harmlessly for the second window of a run
  RECT frame{0, 0, width, height};
  // Grows the rectangle by borders and caption; left and top turn negative, so the outer size is a
  // difference of edges.
  AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
  // The result can be ignored: WM_NCCREATE arrives during this call and stores the handle through
  // the `this` passed last.
  CreateWindowExW(0, kClassName, L"test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, frame.right - frame.left,
                  frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (hwnd_ == nullptr) throw std::runtime_error("cannot open a top-level window for the test");
}

TestTopLevelWindow::~TestTopLevelWindow() {
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
}

void TestTopLevelWindow::adopt(HWND child) {
  child_ = child;
  SetParent(child, hwnd_);
  RECT client{};
  GetClientRect(hwnd_, &client);
  MoveWindow(child, 0, 0, client.right, client.bottom, TRUE);
  SetFocus(child);
}

void TestTopLevelWindow::runMessageLoop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void TestTopLevelWindow::pumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // PM_REMOVE has taken the quit message off the queue; posting it again lets a later
      // runMessageLoop still end.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

LRESULT CALLBACK TestTopLevelWindow::windowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<TestTopLevelWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->hwnd_ = hwnd;
  }
  auto* self = reinterpret_cast<TestTopLevelWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Messages sent before WM_NCCREATE, such as WM_GETMINMAXINFO, find no object yet.
  if (self == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  if (self->handler_) {
    // An answer skips everything below: a handler that answers WM_SIZE also takes over sizing the
    // child.
    if (const auto result = self->handler_(hwnd, message, wparam, lparam)) return *result;
  }
  switch (message) {
    case WM_SIZE:
      if (self->child_ != nullptr) MoveWindow(self->child_, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
      return 0;
    case WM_DESTROY:
      if (self->quitOnDestroy_) PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      self->hwnd_ = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace lirra::testing

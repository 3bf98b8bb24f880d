#include "host/windows/console_events.h"

#include <atomic>

namespace {

std::atomic<HWND> window_to_close{nullptr};
// Set once the window's close is over. Never closed: a handler may still wait on it while the
// process ends.
HANDLE close_over = nullptr;

}  // namespace

BOOL WINAPI CloseOnConsoleEvents::OnConsoleEvent(DWORD) {
  HWND window = window_to_close.load();
  if (window == nullptr) return FALSE;
  // The window's thread does the close, as it does the user's; a window already on its way out
  // ignores the message, and the wait below is for its close all the same.
  ::PostMessageW(window, WM_CLOSE, 0, 0);
  ::WaitForSingleObject(close_over, INFINITE);
  return TRUE;
}

CloseOnConsoleEvents::CloseOnConsoleEvents(HWND window) {
  if (close_over == nullptr) close_over = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::ResetEvent(close_over);
  window_to_close.store(window);
  ::SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

CloseOnConsoleEvents::~CloseOnConsoleEvents() {
  window_to_close.store(nullptr);
  ::SetConsoleCtrlHandler(&OnConsoleEvent, FALSE);
  ::SetEvent(close_over);
}

#include "host/windows/console_events.h"

#include <atomic>

namespace {

std::atomic<HWND> window_to_close{nullptr};
// Set once the window's close is over. Never closed: a handler may still wait on it while the
// process ends.
HANDLE close_over = nullptr;

}  // namespace

BOOL WINAPI CloseOnConsoleEvents::OnConsoleEvent(DWORD event) {
  HWND window = window_to_close.load();
  if (window == nullptr) return FALSE;
  // The window's thread does the close, as it does the user's; a window already on its way out
  // ignores the message.
  ::PostMessageW(window, WM_CLOSE, 0, 0);
  // After Ctrl+C and Ctrl+Break the process goes on: it ends when the close ends its message
  // loop, and the handler has nothing to wait for.
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // After a close, a sign-out or a shutdown the system ends the process when the handler
  // returns, or 5 s after the event if it has not: the wait ends before that, so that the
  // process ends as the handler's return ends it, not killed in the middle of a write.
  ::WaitForSingleObject(close_over, kCloseWaitMilliseconds);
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
  // A waiting handler is released before the handler is removed: the system holds a lock of its
  // console while a handler runs, and SetConsoleCtrlHandler takes it, so removing the handler
  // first would wait for a handler that waits for this thread.
  ::SetEvent(close_over);
  ::SetConsoleCtrlHandler(&OnConsoleEvent, FALSE);
}

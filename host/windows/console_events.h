#pragma once
// The console lirra.exe was started from: closing it, Ctrl+C or Ctrl+Break in it, and the
// sign-out and shutdown a console hears of end the program as a close of its main window does,
// so that the engine drains, the boxes close and their lock files go.
//
// The system calls the handler on a thread of its own. The handler asks the window's own thread
// to close the window. After Ctrl+C and Ctrl+Break it returns at once: the process ends when that
// close ends the message loop. For a close, a sign-out or a shutdown the system ends the process
// as soon as the handler returns, and at the latest 5 s after the event: the handler returns once
// the close is over, or after kCloseWaitMilliseconds.

#include <windows.h>

class CloseOnConsoleEvents {
 public:
  // From now on a console event closes `window`. One at a time, on the window's thread.
  explicit CloseOnConsoleEvents(HWND window);
  // Call once the window's close is over (its message loop ended): a handler waiting for it
  // returns, and later events take the system's default way.
  ~CloseOnConsoleEvents();

  CloseOnConsoleEvents(const CloseOnConsoleEvents&) = delete;
  CloseOnConsoleEvents& operator=(const CloseOnConsoleEvents&) = delete;

  // What the system calls on a thread of its own for each console event.
  static BOOL WINAPI OnConsoleEvent(DWORD event);

  // The longest a close, sign-out or shutdown waits for the window's close: below the 5 s after
  // which the system ends the process itself.
  static constexpr DWORD kCloseWaitMilliseconds = 4500;
};

// end_session.exe: what Windows does to lirra.exe when the session ends (sign-out, shutdown, an
// update's restart), for the end-to-end tests under Wine. It asks lirra's main window whether
// the session may end (WM_QUERYENDSESSION), tells it that it ends (WM_ENDSESSION) and ends the
// process the moment that message returns, as the system does.
//
// Prints "may end: <answer>" and "ended"; exit code 0 once lirra.exe is gone, 1 when there is no
// lirra window or its process cannot be ended.

#include <windows.h>

#include <cstdio>

int main() {
  HWND window = ::FindWindowW(L"PLUME_RUNNER_WIN32_WINDOW", nullptr);
  if (window == nullptr) {
    std::fputs("no lirra window\n", stderr);
    return 1;
  }
  DWORD process_id = 0;
  ::GetWindowThreadProcessId(window, &process_id);
  HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process_id);
  if (process == nullptr) {
    std::fprintf(stderr, "cannot open process %lu (error %lu)\n", process_id, ::GetLastError());
    return 1;
  }
  const LRESULT may_end = ::SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
  std::printf("may end: %d\n", static_cast<int>(may_end));
  std::fflush(stdout);
  ::SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  if (!::TerminateProcess(process, 0) || ::WaitForSingleObject(process, 60000) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "cannot end process %lu (error %lu)\n", process_id, ::GetLastError());
    return 1;
  }
  std::puts("ended");
  return 0;
}

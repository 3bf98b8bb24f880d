// lirra.exe: the Windows host. It prepares the process (a console for a debugger, a
// single-threaded COM apartment), opens the main window on the engine project in "data" with the
// command-line arguments in UTF-8, and runs the message loop until that window is destroyed.
//
// Exit code: 0 after the loop ends, 1 when the main window cannot be opened or the system is
// older than Windows 10 (the engine's fonts need its DirectWrite font sets).

#include <windows.h>

#include <cstdio>

#include "host/common/engine_project.h"
#include "host/windows/console_events.h"
#include "host/windows/plume_window.h"
#include "host/windows/utils.h"

int APIENTRY wWinMain(_In_ HINSTANCE, _In_opt_ HINSTANCE, _In_ wchar_t*, _In_ int) {
  // Started from a console: write there. Under a debugger without one: open one.
  if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent()) OpenDebugConsole();

  if (!RunsOnWindows10OrLater()) {
    std::fputs("Lirra needs Windows 10 or later.\n", stderr);
    // Standard error is buffered when it is not a console; the box waits for the user.
    std::fflush(stderr);
    ::MessageBoxW(nullptr, L"Lirra needs Windows 10 or later.", L"Lirra", MB_OK | MB_ICONERROR);
    return 1;
  }

  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  int exit_code = 0;
  {
    lirra::host::EngineProject project(lirra::host::kProjectFolder);
    project.entry_arguments = CommandLineArgumentsUtf8();

    PlumeWindow window(project);
    // The smallest window at which every screen still reads (the build's, see CMakeLists.txt).
    window.SetMinimumSize(Win32Window::Size(LIRRA_MINIMUM_WINDOW_WIDTH, LIRRA_MINIMUM_WINDOW_HEIGHT));
    const Win32Window::Point origin(10, 10);
    const Win32Window::Size size(1280, 720);
    if (!window.OpenWindow(L"lirra", origin, size)) {
      exit_code = 1;
    } else {
      window.SetQuitOnDestroy(true);
      {
        const CloseOnConsoleEvents console_events(window.GetHandle());
        MSG message;
        while (::GetMessageW(&message, nullptr, 0, 0)) {
          ::TranslateMessage(&message);
          ::DispatchMessageW(&message);
        }
      }
      ::CoUninitialize();
    }
  }
  return exit_code;
}

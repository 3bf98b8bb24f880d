// console_break.exe <trigger> <program> [arguments]: Ctrl+Break in the console a program was
// started from, for the end-to-end tests under Wine. It starts the program on its own console
// (made when it has none) in a process group of its own, waits until the file <trigger> exists
// (the test makes it once the program is where it wants it), sends Ctrl+Break to that group as
// the console does when the user presses it, and waits for the program to end.
//
// Exit code: the program's, once it ended within kPatience of the event; 100 when it was still
// running then (it is ended); 101 when it could not be started, or the trigger never came.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr DWORD kPatience = 30000;
constexpr int kTriggerPolls = 2400;  // 2 minutes of 50 ms

std::wstring quoted(const wchar_t* argument) { return L"\"" + std::wstring(argument) + L"\""; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fputs("usage: console_break <trigger> <program> [arguments]\n", stderr);
    return 101;
  }
  // A console of its own when the test started it without one: the event goes to the processes
  // of a console.
  ::AllocConsole();
  std::wstring command = quoted(argv[2]);
  for (int i = 3; i < argc; ++i) command += L" " + quoted(argv[i]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP, nullptr, nullptr,
                        &startup, &process)) {
    std::fprintf(stderr, "cannot start the program (error %lu)\n", ::GetLastError());
    return 101;
  }
  int polls = 0;
  while (::GetFileAttributesW(argv[1]) == INVALID_FILE_ATTRIBUTES) {
    if (++polls > kTriggerPolls || ::WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) {
      std::fputs("the trigger never came, or the program ended first\n", stderr);
      ::TerminateProcess(process.hProcess, 101);
      return 101;
    }
  }
  // The group's id is the id of the process that heads it.
  if (!::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process.dwProcessId)) {
    std::fprintf(stderr, "cannot send Ctrl+Break (error %lu)\n", ::GetLastError());
    ::TerminateProcess(process.hProcess, 101);
    return 101;
  }
  if (::WaitForSingleObject(process.hProcess, kPatience) != WAIT_OBJECT_0) {
    std::fputs("still running 30 s after Ctrl+Break\n", stderr);
    ::TerminateProcess(process.hProcess, 100);
    return 100;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  return static_cast<int>(code);
}

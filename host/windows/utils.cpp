/*
 * Wraps the Win32 calls the host needs at startup. The system splits the command line and
 * WideToUtf8 converts each argument; its empty result on failure is still stored, so later
 * arguments keep their positions. Both text conversions call the system twice, first to measure
 * and then to fill a string of that size.
 */
#include "host/windows/utils.h"

// windows.h first: shellapi.h builds on its definitions.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>

#include "plume/plume.h"

void OpenDebugConsole() {
  if (::AllocConsole() == 0) return;
  FILE* unused = nullptr;
  if (::freopen_s(&unused, "CONOUT$", "w", stdout) != 0) {
    ::_dup2(::_fileno(stdout), 1);
  }
  if (::freopen_s(&unused, "CONOUT$", "w", stderr) != 0) {
    ::_dup2(::_fileno(stdout), 2);
  }
  std::ios::sync_with_stdio(true);
  PlumeResyncOutputStreams();
}

std::vector<std::string> CommandLineArgumentsUtf8() { return CommandLineArgumentsUtf8(::GetCommandLineW()); }

std::vector<std::string> CommandLineArgumentsUtf8(const wchar_t* command_line) {
  int count = 0;
  // The array and its strings are one block, so the single LocalFree below releases them all.
  wchar_t** arguments = ::CommandLineToArgvW(command_line, &count);
  if (arguments == nullptr) return {};
  std::vector<std::string> result;
  // A count of 0 must not reach the subtraction, where it would become a huge size. With 3
  // entries, room for 2 is reserved.
  result.reserve(count > 1 ? static_cast<std::size_t>(count - 1) : 0);
  // Index 0 is the program's own name.
  for (int i = 1; i < count; ++i) result.push_back(WideToUtf8(arguments[i]));
  ::LocalFree(arguments);
  return result;
}

std::string WideToUtf8(const wchar_t* text) {
  if (text == nullptr) return {};
  // With a length of -1 the count includes the terminating zero.
  const int size = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
  // Even an empty text measures 1 for its zero, so 0 can only mean failure.
  if (size == 0) return {};
  std::string result(static_cast<std::size_t>(size), '\0');
  if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, result.data(), size, nullptr, nullptr) == 0) {
    return {};
  }
  // Drops the terminating zero: U+00FC measures 3 bytes and leaves 2.
  result.pop_back();
  return result;
}

std::wstring Utf8ToWide(const std::string& text) {
  // The system call treats a length of 0 as an error.
  if (text.empty()) return {};
  // An explicit length counts no terminating zero, so nothing is dropped at the end as in
  // WideToUtf8.
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
  return result;
}

bool RunsOnWindows10OrLater() {
  // Not in the SDK's user-mode headers; ntdll has it on every version.
  using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  const auto get_version = reinterpret_cast<RtlGetVersionFunction>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  // A version that cannot be read counts as too old.
  if (get_version == nullptr || get_version(&version) != 0) return false;
  // Windows 11 also reports major version 10; Windows 8.1 reports 6.
  return version.dwMajorVersion >= 10;
}

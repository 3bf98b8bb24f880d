/*
 * Asks the system for the running executable's path, cuts it after the last separator and appends
 * the program's name.
 */
#include "testing/executable_path.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <unistd.h>

#include <climits>
#endif

namespace lirra::testing {

std::string executableBeside(const std::string& name) {
#ifdef _WIN32
  wchar_t buffer[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  const std::wstring self(buffer, n);
  // The + 1 keeps the separator; with none found, npos + 1 wraps to 0 and the folder is empty.
  const std::wstring folder = self.substr(0, self.find_last_of(L"\\/") + 1);
  // This first call only measures the UTF-8 length; the second converts.
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, folder.data(), static_cast<int>(folder.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, folder.data(), static_cast<int>(folder.size()), utf8.data(), size, nullptr, nullptr);
  return utf8 + name + ".exe";
#else
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink writes no terminating null, so the length comes from n.
  const std::string self(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
  return self.substr(0, self.find_last_of('/') + 1) + name;
#endif
}

}  // namespace lirra::testing

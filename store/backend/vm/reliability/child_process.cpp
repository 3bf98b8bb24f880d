#include "store/backend/vm/reliability/child_process.h"

#include <string>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <unistd.h>

#include <climits>
#endif

namespace tessel::reliability {

std::string childExecutable() {
#ifdef _WIN32
  wchar_t buffer[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  std::wstring self(buffer, n);
  self = self.substr(0, self.find_last_of(L"\\/") + 1) + L"tessel_reliability_child.exe";
  const int size = WideCharToMultiByte(CP_UTF8, 0, self.data(), static_cast<int>(self.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, self.data(), static_cast<int>(self.size()), utf8.data(), size, nullptr, nullptr);
  return utf8;
#else
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  const std::string self(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
  return self.substr(0, self.find_last_of('/') + 1) + "tessel_reliability_child";
#endif
}

std::string crashKey(int run, int batch, int item) {
  return "r" + std::to_string(run) + "b" + std::to_string(batch) + "i" + std::to_string(item);
}

}  // namespace tessel::reliability

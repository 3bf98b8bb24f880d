/*
 * Asks Windows for an error code's message, trims its trailing line breaks and spaces, and appends
 * the number.
 */
#include "plume/windows/win32_error.h"

#include <string_view>

namespace plume::windows {

std::string errorText(DWORD code) {
  char* buffer = nullptr;
  // With ALLOCATE_BUFFER the system writes the address of its own block into buffer, hence the
  // cast and the LocalFree below.
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text = length > 0 && buffer != nullptr ? std::string(buffer, length) : std::string();
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  if (text.empty()) text = "unknown error";
  return text + " (error " + std::to_string(code) + ")";
}

}  // namespace plume::windows

/*
 * Finds the folder of the running program by asking Windows for its full path into a growing
 * buffer, then dropping the file name.
 */
#include <windows.h>

#include <string>
#include <system_error>

#include "plume/core/backend.h"

namespace plume {

std::filesystem::path executableDirectory() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (size == 0) {
      throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                              "cannot find the running executable");
    }
    // A full buffer means the name was cut.
    if (size < buffer.size()) {
      buffer.resize(size);
      return std::filesystem::path(buffer).parent_path();
    }
    // Starting at MAX_PATH, 260, the retries use 520, 1040 and so on.
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace plume

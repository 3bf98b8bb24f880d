/*
 * Reads the /proc/self/exe link to find the folder that holds the running executable.
 */
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "plume/core/backend.h"

namespace plume {

std::filesystem::path executableDirectory() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t size = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (size < 0) throw std::system_error(errno, std::generic_category(), "cannot find the running executable");
    // readlink cuts a long path silently, so a full buffer may hold only part of it: 4096 bytes
    // read means another try with 8192.
    if (static_cast<std::size_t>(size) < buffer.size()) {
      return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(size))).parent_path();
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace plume

/*
 * Creates a uniquely named directory on construction and deletes its whole tree on destruction,
 * holding the path as UTF-8 bytes in between.
 */
#include "store/io/test_directory.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <system_error>

namespace tessel::io {

TestDirectory::TestDirectory() {
  static std::atomic<unsigned> counter{0};
  std::random_device seed;
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("tessel-test-" + std::to_string(seed()) + "-" + std::to_string(stamp) + "-" +
                               std::to_string(counter++));
  std::filesystem::create_directories(dir);
  const std::u8string utf8 = dir.u8string();
  path_.assign(utf8.begin(), utf8.end());
}

TestDirectory::~TestDirectory() {
  // The error_code overload keeps a failed removal from throwing out of the destructor; the path
  // is decoded from UTF-8, mirroring the constructor.
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(std::u8string(path_.begin(), path_.end())), ignored);
}

}  // namespace tessel::io

#pragma once
// A fresh, empty directory under the system's temporary directory for one test, removed with
// everything in it when the test ends. Test utility only.

#include <string>

namespace tessel::io {

#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

class TestDirectory {
 public:
  TestDirectory();
  ~TestDirectory();
  TestDirectory(const TestDirectory&) = delete;
  TestDirectory& operator=(const TestDirectory&) = delete;

  // The directory's path, without a trailing separator.
  const std::string& path() const { return path_; }
  // path() + separator + name.
  std::string file(const std::string& name) const { return path_ + kSeparator + name; }

 private:
  std::string path_;
};

}  // namespace tessel::io

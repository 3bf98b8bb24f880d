#pragma once
// The application's asset bundle: read-only files under one root folder, addressed by relative
// paths with "/" separators ("assets/split.mp3", "fonts/Roboto-Regular.ttf").
//
// Confinement: a path is refused, before any file is opened, when it is empty, absolute (or has
// a drive or root name), or has a ".." component; after resolving links, a path whose file lies
// outside the root is refused too, so a link inside the bundle cannot lead out of it. Refusals
// and missing files raise AssetError with a message that names the path.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace plume {

class AssetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AssetBundle {
 public:
  explicit AssetBundle(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }

  // The real location of an existing asset file; throws AssetError.
  std::filesystem::path resolve(std::string_view path) const;

  // Any thread.
  std::vector<std::uint8_t> readBytes(std::string_view path) const;
  std::string readText(std::string_view path) const;

 private:
  std::filesystem::path root_;
};

}  // namespace plume

/*
 * Turns a relative asset path into a real file under the root and reads it. Every read goes
 * through `resolve`, which first judges the path by its text and then, with links resolved, by
 * where it really leads. Nothing is cached, so the root and the target are looked up anew on each
 * call.
 */
#include "plume/core/asset_bundle.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace plume {

namespace fs = std::filesystem;

namespace {

std::string inQuotes(std::string_view path) { return "\"" + std::string(path) + "\""; }

// Whether `inner` is `outer` or lies below it; both are canonical.
bool isWithin(const fs::path& inner, const fs::path& outer) {
  // Compares whole components, not characters: "/a/bundle2/x" is not within "/a/bundle", though
  // the string begins the same.
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

}  // namespace

AssetBundle::AssetBundle(fs::path root) : root_(std::move(root)) {}

fs::path AssetBundle::resolve(std::string_view path) const {
  if (path.empty()) throw AssetError("asset path is empty");
  if (path.find('\0') != std::string_view::npos) throw AssetError("asset path holds a zero byte");
  // Going through u8string makes the bytes count as UTF-8 on Windows too, where a plain char path
  // is read in the system's code page.
  const fs::path relative = fs::path(std::u8string(path.begin(), path.end()));
  if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory() || path.front() == '/' ||
      path.front() == '\\') {
    throw AssetError("asset path " + inQuotes(path) + " is absolute; asset paths are relative to the bundle");
  }
  // Any ".." is refused, even in "assets/../assets/x", which would end up inside.
  for (const auto& part : relative) {
    if (part == "..") throw AssetError("asset path " + inQuotes(path) + " leaves the bundle");
  }

  std::error_code error;
  // The root may itself be reached through a link, so it is made canonical as well; otherwise
  // `isWithin` would compare unlike paths.
  const fs::path bundle = fs::canonical(root_, error);
  if (error) throw AssetError("asset bundle " + inQuotes(root_.string()) + " is missing: " + error.message());
  const fs::path target = fs::canonical(bundle / relative, error);
  if (error) throw AssetError("asset " + inQuotes(path) + " not found in the bundle");
  if (!isWithin(target, bundle)) throw AssetError("asset path " + inQuotes(path) + " links out of the bundle");
  if (!fs::is_regular_file(target, error)) throw AssetError("asset " + inQuotes(path) + " is not a file");
  return target;
}

std::vector<std::uint8_t> AssetBundle::readBytes(std::string_view path) const {
  const fs::path file = resolve(path);
  std::ifstream in(file, std::ios::binary);
  if (!in) throw AssetError("asset " + inQuotes(path) + " cannot be opened");
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw AssetError("asset " + inQuotes(path) + " cannot be read");
  return bytes;
}

std::string AssetBundle::readText(std::string_view path) const {
  const auto bytes = readBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace plume

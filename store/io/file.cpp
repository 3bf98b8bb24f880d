#include "store/io/file.h"

#include <filesystem>

namespace tessel::io {
namespace {

std::filesystem::path toPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

bool exists(const std::string& path, const FaultHook* faults) {
  detail::check(faults, Operation::Exists, path);
  return std::filesystem::exists(toPath(path));
}

void createDirectories(const std::string& path, const FaultHook* faults) {
  detail::check(faults, Operation::CreateDirectories, path);
  std::filesystem::create_directories(toPath(path));
}

std::string parentDirectory(const std::string& path) {
#ifdef _WIN32
  const auto cut = path.find_last_of("\\/");
#else
  const auto cut = path.find_last_of('/');
#endif
  if (cut == std::string::npos) return ".";
  if (cut == 0) return path.substr(0, 1);
  return path.substr(0, cut);
}

Bytes readWholeFile(const std::string& path, const FaultHook* faults) {
  File file = File::open(path, File::Mode::Read, faults);
  Bytes bytes(static_cast<std::size_t>(file.size()));
  bytes.resize(file.read(bytes.data(), bytes.size()));
  file.close();
  return bytes;
}

void FileLock::releaseAndRemove() {
  if (!file_.isOpen()) return;
  removeFile(file_.path(), file_.faults_);
  file_.close();
}

void FileLock::release() {
  file_.close();
}

}  // namespace tessel::io

#include "store/io/file.h"

#include <filesystem>
#include <memory>
#include <mutex>

namespace tessel::io {
namespace {

std::mutex& hookMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<const FaultHook>& hookSlot() {
  static std::shared_ptr<const FaultHook> hook;
  return hook;
}

std::filesystem::path toPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

void setFaultHookForTesting(FaultHook hook) {
  std::lock_guard lock(hookMutex());
  hookSlot() = hook ? std::make_shared<const FaultHook>(std::move(hook)) : nullptr;
}

namespace detail {
void beforeOperation(Operation operation) {
  std::shared_ptr<const FaultHook> hook;
  {
    std::lock_guard lock(hookMutex());
    hook = hookSlot();
  }
  if (hook) (*hook)(operation);
}
}  // namespace detail

bool exists(const std::string& path) {
  detail::beforeOperation(Operation::Exists);
  return std::filesystem::exists(toPath(path));
}

void createDirectories(const std::string& path) {
  detail::beforeOperation(Operation::CreateDirectories);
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

Bytes readWholeFile(const std::string& path) {
  File file = File::open(path, File::Mode::Read);
  Bytes bytes(static_cast<std::size_t>(file.size()));
  bytes.resize(file.read(bytes.data(), bytes.size()));
  file.close();
  return bytes;
}

void FileLock::releaseAndRemove() {
  if (!file_.isOpen()) return;
  removeFile(file_.path());
  file_.close();
}

void FileLock::release() {
  file_.close();
}

}  // namespace tessel::io

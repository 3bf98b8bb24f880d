// io::File and the file functions: the fault hook first, then the FileLayer when there is one,
// else the real files (store/io/native_file.h).
#include "store/io/file.h"

#include <exception>
#include <filesystem>
#include <utility>

#include "store/io/file_layer.h"
#include "store/io/native_file.h"

namespace tessel::io {
namespace {

constexpr std::intptr_t kClosed = -1;

std::filesystem::path toPath(const std::string& utf8) {
  // Going through char8_t makes the path read the bytes as UTF-8 on every platform; a plain
  // std::string would be taken in the platform's own narrow encoding.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

// The handle keeps the faults and layer pointers for its later operations, so both must outlive
// it. The hook runs before anything is opened, so a failure it throws leaves no handle behind.
File File::open(const std::string& path, Mode mode, const FaultHook* faults, FileLayer* layer) {
  detail::check(faults, Operation::Open, path);
  const std::intptr_t handle = layer ? layer->open(path, mode) : native::open(path, mode);
  return File(handle, path, mode, faults, layer);
}

// The source is marked closed, so its destructor does not close the handle that now belongs to
// this object.
File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, kClosed)),
      path_(std::move(other.path_)),
      mode_(other.mode_),
      faults_(other.faults_),
      layer_(other.layer_) {}

File& File::operator=(File&& other) noexcept {
  // Without this test a self-move would close the very handle it is meant to keep.
  if (this != &other) {
    closeQuietly();
    handle_ = std::exchange(other.handle_, kClosed);
    path_ = std::move(other.path_);
    mode_ = other.mode_;
    faults_ = other.faults_;
    layer_ = other.layer_;
  }
  return *this;
}

File::~File() { closeQuietly(); }

void File::closeQuietly() noexcept {
  if (!isOpen()) return;
  // Marked closed before the real close, so a second call finds nothing to do. The fault hook is
  // not consulted on this path.
  const std::intptr_t handle = std::exchange(handle_, kClosed);
  if (layer_ == nullptr) {
    native::closeQuietly(handle);
    return;
  }
  try {
    layer_->close(handle);
  } catch (...) {
    // As the real close here: the handle is gone, and nobody is left to tell.
  }
}

bool File::isOpen() const noexcept { return handle_ != kClosed; }

std::size_t File::read(std::uint8_t* data, std::size_t size) {
  check(Operation::Read);
  return layer_ ? layer_->read(handle_, data, size) : native::read(handle_, path_, data, size);
}

std::size_t File::readAt(std::int64_t offset, std::uint8_t* data, std::size_t size) {
  check(Operation::Read);
  return layer_ ? layer_->readAt(handle_, offset, data, size) : native::readAt(handle_, path_, offset, data, size);
}

// An injected failure leaves a torn write behind: the first half of the bytes is written and then
// the hook's exception is rethrown. For 9 bytes, 4 reach the file. writeAt differs, as a failure
// there comes before any byte is written.
void File::writeAll(const std::uint8_t* data, std::size_t size) {
  std::size_t limit = size;
  std::exception_ptr injected;
  try {
    check(Operation::Write);
  } catch (...) {
    injected = std::current_exception();
    limit = size / 2;
  }
  if (layer_) {
    layer_->write(handle_, data, limit);
  } else {
    native::write(handle_, path_, mode_, data, limit);
  }
  if (injected) std::rethrow_exception(injected);
}

void File::writeAt(std::int64_t offset, const std::uint8_t* data, std::size_t size) {
  check(Operation::Overwrite);
  layer_ ? layer_->writeAt(handle_, offset, data, size) : native::writeAt(handle_, path_, offset, data, size);
}

void File::seek(std::int64_t position) {
  check(Operation::Seek);
  layer_ ? layer_->seek(handle_, position) : native::seek(handle_, path_, position);
}

std::int64_t File::size() {
  check(Operation::Size);
  return layer_ ? layer_->size(handle_) : native::size(handle_, path_);
}

void File::truncate(std::int64_t length) {
  check(Operation::Truncate);
  layer_ ? layer_->truncate(handle_, length) : native::truncate(handle_, path_, length);
}

void File::sync() {
  check(Operation::Sync);
  layer_ ? layer_->sync(handle_) : native::sync(handle_, path_);
}

void File::lockExclusive() {
  check(Operation::Lock);
  layer_ ? layer_->lockExclusive(handle_) : native::lockExclusive(handle_, path_);
}

// Unlike the destructor, this reports failures. Closing an already closed file does nothing.
void File::close() {
  if (!isOpen()) return;
  try {
    check(Operation::Close);
  } catch (...) {
    // An injected failure still gives the handle back, so the caller gets the error without a
    // leak.
    closeQuietly();
    throw;
  }
  // Cleared first, so that when the close throws, the destructor does not close the same handle
  // value again.
  const std::intptr_t handle = std::exchange(handle_, kClosed);
  layer_ ? layer_->close(handle) : native::close(handle, path_);
}

Bytes readWholeFile(const std::string& path, const FaultHook* faults, FileLayer* layer) {
  File file = File::open(path, File::Mode::Read, faults, layer);
  Bytes bytes(static_cast<std::size_t>(file.size()));
  // Cuts the result to what was really read, in case the file holds fewer bytes than its size
  // promised. Bytes added after the size was taken are not picked up.
  bytes.resize(file.read(bytes.data(), bytes.size()));
  file.close();
  return bytes;
}

void renameReplacing(const std::string& from, const std::string& to, const FaultHook* faults, FileLayer* layer) {
  detail::check(faults, Operation::Rename, from);
  layer ? layer->rename(from, to) : native::rename(from, to);
}

void syncDirectory(const std::string& path, const FaultHook* faults, FileLayer* layer) {
  detail::check(faults, Operation::SyncDirectory, path);
  layer ? layer->syncDirectory(path) : native::syncDirectory(path);
}

void removeFile(const std::string& path, const FaultHook* faults, FileLayer* layer) {
  detail::check(faults, Operation::Remove, path);
  layer ? layer->remove(path) : native::remove(path);
}

bool exists(const std::string& path, const FaultHook* faults, FileLayer* layer) {
  detail::check(faults, Operation::Exists, path);
  return layer ? layer->exists(path) : std::filesystem::exists(toPath(path));
}

void createDirectories(const std::string& path, const FaultHook* faults, FileLayer* layer) {
  detail::check(faults, Operation::CreateDirectories, path);
  if (layer) {
    layer->createDirectories(path);
  } else {
    std::filesystem::create_directories(toPath(path));
  }
}

// Gives "a" for "a/b", "." for "b" and "/" for "/b".
std::string parentDirectory(const std::string& path) {
#ifdef _WIN32
  const auto cut = path.find_last_of("\\/");
#else
  const auto cut = path.find_last_of('/');
#endif
  if (cut == std::string::npos) return ".";
  // The separator is itself the root directory here; cutting it off would leave an empty path.
  if (cut == 0) return path.substr(0, 1);
  return path.substr(0, cut);
}

// Between opening the file and getting its lock, the previous holder may have deleted it. The lock
// would then be on a file that the path no longer names, while another caller could create and
// lock a new one, and both would believe they hold it. So the lock counts only if the path still
// names the opened file; otherwise the handle is closed at the end of the round and the next round
// opens the path anew.
FileLock FileLock::acquire(const std::string& path, const FaultHook* faults, FileLayer* layer) {
  constexpr File::Mode kMode = File::Mode::WriteTruncate;
  for (;;) {
    detail::check(faults, Operation::Open, path);
    // Its holder deletes it while it still holds it (releaseAndRemove).
    File file(layer ? layer->open(path, kMode) : native::open(path, kMode, native::Sharing::ReadWriteDelete), path, kMode, faults,
              layer);
    file.lockExclusive();
    if (layer ? layer->names(file.handle_, path) : native::names(file.handle_, path)) return FileLock(std::move(file));
  }
}

void FileLock::releaseAndRemove() {
  if (!file_.isOpen()) return;
  // Removed while the lock is still held. After closing, another caller could already have locked
  // this file, and the removal would take it away from under that caller. If the removal throws,
  // the file stays open and locked.
  removeFile(file_.path(), file_.faults_, file_.layer_);
  file_.close();
}

void FileLock::release() {
  // Leaves the file in place, so the next acquire can lock the same one.
  file_.close();
}

}  // namespace tessel::io

#pragma once
// The thin file layer under the box file backend: handles, whole-file reads, truncation,
// flushing to stable storage, replacing renames and an exclusive inter-process lock, on POSIX
// and Win32. Everything here blocks; the backend calls it from the offload pool.
//
// Paths are UTF-8 and use the platform's separator; on Windows they are converted to UTF-16 for
// the wide-character API, so any file name the user's documents directory holds works.
//
// Errors pass through as std::system_error carrying the OS error code (errno on POSIX,
// GetLastError() on Windows) and the path in the message, or as std::filesystem::filesystem_error
// for the directory helpers. Nothing here retries or hides a failure.
//
// Every operation takes an optional FileLayer (store/io/file_layer.h): given one, it works on the
// layer's files instead of the real ones, with the same contracts; a handle opened on a layer
// stays on it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <system_error>

#include "store/value.h"

namespace tessel::io {

class FileLayer;

// The kinds of file operation, as seen by a fault hook.
enum class Operation {
  Open,
  Read,
  Write,
  // A write in place (writeAt).
  Overwrite,
  Seek,
  Size,
  Truncate,
  Sync,
  Close,
  Lock,
  Rename,
  Remove,
  Exists,
  CreateDirectories,
  SyncDirectory,
};

// Fault injection for tests. Every operation given a hook calls it first, with the operation and
// the path it concerns (for a rename, the file being moved), on whatever thread runs the
// operation; when the hook throws, the operation fails with that exception instead of running.
// A failing Write still puts the first half of its bytes in the file, as a disk that fills up
// mid-write does, so that callers' clean-up is exercised; a failing Overwrite writes nothing, as
// overwriting bytes in place needs no room on the disk; a failing Close still lets go of the
// handle, as the systems' own close does whatever it reports. An open File keeps the hook it was
// opened with, which must outlive it. The store reaches these through its Environment
// (store/io/environment.h); without a hook (nullptr, or an empty one) nothing is injected.
using FaultHook = std::function<void(Operation, const std::string& path)>;

namespace detail {
inline void check(const FaultHook* faults, Operation operation, const std::string& path) {
  if (faults != nullptr && *faults) (*faults)(operation, path);
}
}  // namespace detail

// An open file handle. Move-only; the destructor closes a handle that is still open and ignores
// errors there, so code that cares about close errors calls close().
class File {
 public:
  enum class Mode {
    Read,           // read only; the file must exist
    Append,         // write only; every write goes to the end; created when missing
    WriteTruncate,  // write only; created, or emptied when it exists
  };

  File() = default;
  static File open(const std::string& path, Mode mode, const FaultHook* faults = nullptr, FileLayer* layer = nullptr);

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  bool isOpen() const noexcept;
  const std::string& path() const noexcept { return path_; }

  // Reads up to `size` bytes from the current position and advances it; returns how many were
  // read, fewer only at the end of the file.
  std::size_t read(std::uint8_t* data, std::size_t size);
  // Reads up to `size` bytes at `offset`. The current position is unspecified afterwards (POSIX
  // leaves it, Windows moves it).
  std::size_t readAt(std::int64_t offset, std::uint8_t* data, std::size_t size);
  // Writes every byte (at the end of the file in Append mode) or fails.
  void writeAll(const std::uint8_t* data, std::size_t size);
  // Writes every byte at `offset`, in any writing mode, or fails. The current position is
  // unspecified afterwards.
  void writeAt(std::int64_t offset, const std::uint8_t* data, std::size_t size);
  void seek(std::int64_t position);
  std::int64_t size();
  void truncate(std::int64_t length);
  // Flushes the file's data to stable storage (fsync / FlushFileBuffers).
  void sync();
  // Takes an exclusive lock on the whole file without waiting. Fails at once with the OS error
  // when another open handle holds it, in this process or another (see lockHeldElsewhere).
  void lockExclusive();
  // Lets go of the handle even when it reports an error.
  void close();

 private:
  friend class FileLock;
  File(std::intptr_t handle, std::string path, Mode mode, const FaultHook* faults, FileLayer* layer)
      : handle_(handle), path_(std::move(path)), mode_(mode), faults_(faults), layer_(layer) {}
  void check(Operation operation) const { detail::check(faults_, operation, path_); }
  // Closes without the fault hook and without reporting: for the destructor and assignment.
  void closeQuietly() noexcept;

  std::intptr_t handle_ = -1;
  std::string path_;
  Mode mode_ = Mode::Read;
  const FaultHook* faults_ = nullptr;
  FileLayer* layer_ = nullptr;
};

// Whether `error` is lockExclusive's failure because another handle holds the lock (EWOULDBLOCK
// on POSIX, ERROR_LOCK_VIOLATION on Windows), as opposed to a lock file that cannot be made or
// locked at all.
bool lockHeldElsewhere(const std::error_code& error) noexcept;

// The whole content of a file, in one piece.
Bytes readWholeFile(const std::string& path, const FaultHook* faults = nullptr, FileLayer* layer = nullptr);

// Moves `from` to `to`, replacing `to` when it exists.
void renameReplacing(const std::string& from, const std::string& to, const FaultHook* faults = nullptr, FileLayer* layer = nullptr);

// Flushes a directory's entries to stable storage, so that a rename inside it survives a power
// loss. Does nothing where the file system cannot flush a directory, and on Windows, where no
// user can: there a rename within a volume is durable only once the journal is committed, which
// flushing a file of the volume does.
void syncDirectory(const std::string& path, const FaultHook* faults = nullptr, FileLayer* layer = nullptr);

void removeFile(const std::string& path, const FaultHook* faults = nullptr, FileLayer* layer = nullptr);
bool exists(const std::string& path, const FaultHook* faults = nullptr, FileLayer* layer = nullptr);
void createDirectories(const std::string& path, const FaultHook* faults = nullptr, FileLayer* layer = nullptr);

// The directory part of a path (everything before its last separator), or "." when it has none.
std::string parentDirectory(const std::string& path);

// The inter-process lock of a lock file, held from `acquire` until `release`.
//
// `acquire` opens the file for writing (created, or emptied when it exists) and locks it
// exclusively without waiting. `releaseAndRemove` removes the lock file while still holding the
// lock and only then releases it: removing after the release would let another process lock the
// file in between and then hold a lock on a name that is gone, while a third process creates and
// locks a new file of that name. For the same reason `acquire` checks after locking that the path
// still names the file it locked (otherwise it locked a file that a closing holder just removed)
// and starts over when it does not. On Windows the removal of a file that is still open only
// marks it for deletion, and opening it meanwhile fails at once, which closes the gap there.
class FileLock {
 public:
  FileLock() = default;
  static FileLock acquire(const std::string& path, const FaultHook* faults = nullptr, FileLayer* layer = nullptr);

  bool isHeld() const noexcept { return file_.isOpen(); }
  void releaseAndRemove();
  // Releases the lock without removing the file.
  void release();

 private:
  explicit FileLock(File file) : file_(std::move(file)) {}
  File file_;
};

}  // namespace tessel::io

#pragma once
// SimulatedDisk: files in memory that lose what was not flushed when the power goes. A file layer
// (store/io/file_layer.h) for an Environment, so that the real box file backend runs on it.
//
// Each file keeps its durable bytes (as of its last flush) apart from the changes made since, and
// the directories keep their durable entries apart from the creations, renames and removals made
// since their last flush, as a real file system's metadata. The changes are recorded in order, in
// whole pages for the data. When the power is cut, every operation from then on fails and changes
// nothing; `restart` then keeps some of the unflushed changes, the way a power cut does:
//  - KeepPrefix: all of them up to a random point, in order, as a disk that writes its cache in
//    order does;
//  - KeepRandomPages: each one kept or lost on its own (applied in order), as a disk that writes
//    its cache in any order does: a later page may survive an earlier one.
// What survives becomes durable, and every handle and lock of before is gone, as in a new boot.
//
// The disk follows POSIX: an open handle stays on its file when the file is renamed or removed,
// and creating a file or a directory, or renaming a file over another, is durable only once the
// directory that holds it is flushed; what is inside a directory whose making a cut undid goes
// with it. Only the root is there from the start.
//
// Two kinds of the disk's metadata:
//  - Posix: as above;
//  - Windows: a directory cannot be flushed (the flush does nothing), and flushing any file
//    commits the journal: every creation, removal and rename made so far becomes durable with
//    the file's data, as NTFS does.
//
// Operations that take effect and then report a failure, as real file systems do, are injected
// through `failAfterEffect`: a rename that was made (a network file system's retransmitted
// rename answers "no such file"), a close that reports a write-back that failed (the data it
// wrote is lost), and a flush that reports a write-back error once after dropping the pages it
// could not write (Linux marks them clean: the next flush succeeds, and the data is lost to a
// cut). Every failure is a DiskError that names the operation and the file. Thread-safe. Test
// utility.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "store/io/file.h"
#include "store/io/file_layer.h"
#include "store/value.h"

namespace tessel::testing {

// A failure of a file operation, with the operation and the file it concerns.
class DiskError : public std::system_error {
 public:
  DiskError(std::errc code, io::Operation operation, std::string path, const std::string& what);
  io::Operation operation() const noexcept { return operation_; }
  const std::string& path() const noexcept { return path_; }

 private:
  io::Operation operation_;
  std::string path_;
};

// What every operation fails with while the power is off.
class PowerLost : public DiskError {
 public:
  PowerLost(io::Operation operation, std::string path);
};

// The name of a kind of file operation, for messages.
const char* operationName(io::Operation operation);

enum class PowerCut { KeepPrefix, KeepRandomPages };

enum class Metadata { Posix, Windows };

class SimulatedDisk final : public io::FileLayer {
 public:
  explicit SimulatedDisk(std::size_t pageSize = 512, Metadata metadata = Metadata::Posix);

  // Asked after each rename, close and flush has taken effect: true makes it report a failure
  // all the same (see above). Set it before the disk is used.
  using FailAfterEffect = std::function<bool(io::Operation, const std::string& path)>;
  void failAfterEffect(FailAfterEffect decide);

  // The power goes at the `count`-th operation from now (1: the next one): that operation and
  // every one after it fail with PowerLost.
  void cutPowerAfter(long count);
  void cutPower();
  bool powered() const;
  // Operations so far, failed ones included.
  long operations() const;
  // The operation at which the power went, and its file ("Write /dir/box.tessel"); "" when it
  // went between operations or has not gone.
  std::string lostAt() const;

  // What a power cut leaves of a file whatever it keeps: the file that its name durably names,
  // with its durable bytes; nothing when no file durably has that name.
  std::optional<Bytes> durableContent(const std::string& path) const;

  // How many changes are not flushed yet.
  std::size_t unflushed() const;

  // Which unflushed changes a cut keeps: asked once per change, in order, with its index and the
  // number of changes.
  using Keep = std::function<bool(std::size_t index, std::size_t count)>;
  // What `cut` keeps, drawn from `random` (which must outlive the answer).
  static Keep keeping(PowerCut cut, std::mt19937& random);

  // Powers up again after a cut, keeping of the unflushed changes those `keep` answers true for.
  // Answers how many unflushed changes there were and how many were kept.
  struct Kept {
    std::size_t changes = 0;
    std::size_t kept = 0;
  };
  Kept restart(const Keep& keep);

  Handle open(const std::string& path, io::File::Mode mode) override;
  std::size_t read(Handle handle, std::uint8_t* data, std::size_t size) override;
  std::size_t readAt(Handle handle, std::int64_t offset, std::uint8_t* data, std::size_t size) override;
  void write(Handle handle, const std::uint8_t* data, std::size_t size) override;
  void writeAt(Handle handle, std::int64_t offset, const std::uint8_t* data, std::size_t size) override;
  void seek(Handle handle, std::int64_t position) override;
  std::int64_t size(Handle handle) override;
  void truncate(Handle handle, std::int64_t length) override;
  void sync(Handle handle) override;
  void lockExclusive(Handle handle) override;
  void close(Handle handle) override;
  bool names(Handle handle, const std::string& path) override;
  void rename(const std::string& from, const std::string& to) override;
  void syncDirectory(const std::string& path) override;
  void remove(const std::string& path) override;
  bool exists(const std::string& path) override;
  void createDirectories(const std::string& path) override;

 private:
  using FileId = int;

  struct File {
    Bytes durable;
    Bytes current;
  };

  // One change not yet flushed.
  struct Change {
    enum class Kind { Page, Resize, Link, Unlink, Rename, MakeDirectory };
    static Change pageWrite(FileId file, std::int64_t size, std::int64_t page, Bytes image);
    static Change resize(FileId file, std::int64_t size);
    static Change entry(Kind kind, FileId file, std::string name, std::string to = {});

    Kind kind = Kind::Page;
    FileId file = -1;
    // Page: the file's size after the write; Resize: the new size.
    std::int64_t size = 0;
    // Page: its index, and its bytes after the write.
    std::int64_t page = 0;
    Bytes image;
    // Link, Unlink, Rename, MakeDirectory: the name (and the new name), and their directory.
    std::string name;
    std::string to;
    std::string directory;
  };

  struct OpenFile {
    FileId file;
    std::string path;
    io::File::Mode mode;
    std::int64_t position = 0;
    bool locked = false;
  };

  // Counts the operation; throws PowerLost when the power is off or goes now.
  void enter(io::Operation operation, const std::string& path);
  OpenFile& handleOf(Handle handle, io::Operation operation);
  FileId named(const std::string& path, io::Operation operation) const;
  FileId create(const std::string& path);
  void requireDirectory(const std::string& path, io::Operation operation) const;
  void recordPages(FileId file, std::int64_t from, std::int64_t to);
  std::size_t readLocked(const OpenFile& open, std::int64_t offset, std::uint8_t* data, std::size_t size);
  void writeLocked(const OpenFile& open, io::Operation operation, std::int64_t at, const std::uint8_t* data, std::size_t size);
  // Makes the unflushed entry changes durable: those of one directory, or all of them.
  void makeEntriesDurable(const std::string* directory);
  // Forgets the unflushed data of a file without making it durable: a write-back that failed.
  void dropUnflushedData(FileId file);
  // Throws a DiskError for an operation that took effect, when `failAfterEffect_` says so.
  void maybeFailAfterEffect(io::Operation operation, const std::string& path, FileId file);
  // Whether `path`'s directories are all in `directories`.
  static bool reachable(const std::string& path, const std::set<std::string>& directories);

  const std::size_t pageSize_;
  const Metadata metadata_;
  FailAfterEffect failAfterEffect_;
  mutable std::mutex mutex_;
  std::map<FileId, File> files_;
  FileId nextFile_ = 0;
  std::map<std::string, FileId> names_;
  std::map<std::string, FileId> durableNames_;
  std::set<std::string> directories_;
  std::set<std::string> durableDirectories_;
  std::vector<Change> unflushed_;
  std::map<Handle, OpenFile> handles_;
  Handle nextHandle_ = 0;
  long operations_ = 0;
  long cutAt_ = -1;
  bool powered_ = true;
  std::string lostAt_;
};

}  // namespace tessel::testing

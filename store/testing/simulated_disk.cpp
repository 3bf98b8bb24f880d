/*
 * Simulates a file system on two sets of state: the live one that operations read and change, and
 * the durable one that a power cut falls back to. A handle operation finds its handle, passes
 * `enter`, which counts it and may cut the power, then changes the live state and appends a Change
 * to `unflushed_`. Flushes move changes into the durable state; `restart` replays a chosen part of
 * the rest over it and makes the result both live and durable. Public methods take the mutex and
 * the private helpers rely on it being held, so callbacks run under it and must not call the disk.
 */
#include "store/testing/simulated_disk.h"

#include <algorithm>
#include <utility>

namespace tessel::testing {

const char* operationName(io::Operation operation) {
  switch (operation) {
    case io::Operation::Open:
      return "Open";
    case io::Operation::Read:
      return "Read";
    case io::Operation::Write:
      return "Write";
    case io::Operation::Overwrite:
      return "Overwrite";
    case io::Operation::Seek:
      return "Seek";
    case io::Operation::Size:
      return "Size";
    case io::Operation::Truncate:
      return "Truncate";
    case io::Operation::Sync:
      return "Sync";
    case io::Operation::Close:
      return "Close";
    case io::Operation::Lock:
      return "Lock";
    case io::Operation::Rename:
      return "Rename";
    case io::Operation::Remove:
      return "Remove";
    case io::Operation::Exists:
      return "Exists";
    case io::Operation::CreateDirectories:
      return "CreateDirectories";
    case io::Operation::SyncDirectory:
      return "SyncDirectory";
  }
  // Reached only by a value outside the kinds listed above.
  return "?";
}

SimulatedDisk::Change SimulatedDisk::Change::pageWrite(FileId file, std::int64_t size, std::int64_t page, Bytes image) {
  Change change;
  change.kind = Kind::Page;
  change.file = file;
  change.size = size;
  change.page = page;
  change.image = std::move(image);
  return change;
}

SimulatedDisk::Change SimulatedDisk::Change::resize(FileId file, std::int64_t size) {
  Change change;
  change.kind = Kind::Resize;
  change.file = file;
  change.size = size;
  return change;
}

SimulatedDisk::Change SimulatedDisk::Change::entry(Kind kind, FileId file, std::string name, std::string to) {
  Change change;
  change.kind = kind;
  change.file = file;
  // Computed before `name` is moved from in the next statement.
  change.directory = io::parentDirectory(name);
  change.name = std::move(name);
  change.to = std::move(to);
  return change;
}

// The base class is built before the members, so the message still reads `path` before `path_`
// takes it over.
DiskError::DiskError(std::errc code, io::Operation operation, std::string path, const std::string& what)
    : std::system_error(std::make_error_code(code), what + " " + path), operation_(operation), path_(std::move(path)) {}

PowerLost::PowerLost(io::Operation operation, std::string path)
    : DiskError(std::errc::io_error, operation, std::move(path), "power lost:") {}

SimulatedDisk::SimulatedDisk(std::size_t pageSize, Metadata metadata) : pageSize_(pageSize), metadata_(metadata) {
  // The root goes into both sets because `reachable` walks up to it: without a durable root, no
  // file would survive a restart.
  directories_.insert("/");
  durableDirectories_.insert("/");
}

void SimulatedDisk::failAfterEffect(FailAfterEffect decide) {
  std::lock_guard lock(mutex_);
  failAfterEffect_ = std::move(decide);
}

// Climbs from the parent of `path` until a directory is its own parent, which marks the root. For
// "/a/b/f" it needs "/a/b", "/a" and "/"; `path` itself is not checked.
bool SimulatedDisk::reachable(const std::string& path, const std::set<std::string>& directories) {
  for (std::string at = io::parentDirectory(path);; at = io::parentDirectory(at)) {
    if (directories.count(at) == 0) return false;
    if (io::parentDirectory(at) == at) return true;
  }
}

void SimulatedDisk::makeEntriesDurable(const std::string* directory) {
  // Applies the matching changes to the durable names and drops them from the list, leaving the
  // others in order. Data changes stay: their `directory` is empty, and with no directory given
  // they end in the default case.
  std::erase_if(unflushed_, [this, directory](const Change& change) {
    if (directory != nullptr && change.directory != *directory) return false;
    switch (change.kind) {
      case Change::Kind::Link:
        durableNames_[change.name] = change.file;
        return true;
      case Change::Kind::Unlink:
        durableNames_.erase(change.name);
        return true;
      case Change::Kind::Rename:
        durableNames_[change.to] = change.file;
        durableNames_.erase(change.name);
        return true;
      case Change::Kind::MakeDirectory:
        // The parent may not be durable yet: flushing "/a" commits "/a/b" while "/a" itself still
        // waits for a flush of "/". That is why readers of this set go through `reachable`.
        durableDirectories_.insert(change.name);
        return true;
      default:
        return false;
    }
  });
}

void SimulatedDisk::dropUnflushedData(FileId file) {
  // Only the record goes; `current` keeps the bytes, so reads still see them until a restart.
  std::erase_if(unflushed_, [file](const Change& change) {
    return (change.kind == Change::Kind::Page || change.kind == Change::Kind::Resize) && change.file == file;
  });
}

void SimulatedDisk::maybeFailAfterEffect(io::Operation operation, const std::string& path, FileId file) {
  if (!failAfterEffect_ || !failAfterEffect_(operation, path)) return;
  // The write-back that a close or a flush reports as failed did not reach the disk.
  if (operation != io::Operation::Rename) dropUnflushedData(file);
  throw DiskError(std::errc::io_error, operation, path,
                  std::string("injected ") + operationName(operation) + " failure after its effect:");
}

void SimulatedDisk::cutPowerAfter(long count) {
  std::lock_guard lock(mutex_);
  // With 7 operations done, a count of 1 gives 8, which is the number the next operation gets in
  // `enter`.
  cutAt_ = operations_ + count;
}

void SimulatedDisk::cutPower() {
  std::lock_guard lock(mutex_);
  powered_ = false;
}

bool SimulatedDisk::powered() const {
  std::lock_guard lock(mutex_);
  return powered_;
}

long SimulatedDisk::operations() const {
  std::lock_guard lock(mutex_);
  return operations_;
}

std::string SimulatedDisk::lostAt() const {
  std::lock_guard lock(mutex_);
  return lostAt_;
}

std::optional<Bytes> SimulatedDisk::durableContent(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto name = durableNames_.find(path);
  // A durable name is not enough: the directories above it must be durable as well. A file whose
  // name was flushed but whose data never was yields empty bytes, not nullopt.
  if (name == durableNames_.end() || !reachable(path, durableDirectories_)) return std::nullopt;
  return files_.at(name->second).durable;
}

std::size_t SimulatedDisk::unflushed() const {
  std::lock_guard lock(mutex_);
  return unflushed_.size();
}

SimulatedDisk::Keep SimulatedDisk::keeping(PowerCut cut, std::mt19937& random) {
  if (cut == PowerCut::KeepRandomPages) {
    // Holds the generator by reference and draws afresh for each change, so the answer depends on
    // how far `random` has advanced.
    return [&random](std::size_t, std::size_t) { return std::bernoulli_distribution(0.5)(random); };
  }
  return [&random, point = std::size_t{0}](std::size_t index, std::size_t count) mutable {
    // Drawn again at index 0, so one Keep can serve several restarts. The range includes both
    // ends: with 3 changes, 0 keeps none, 2 keeps the first two and 3 keeps them all.
    if (index == 0) point = std::uniform_int_distribution<std::size_t>(0, count)(random);
    return index < point;
  };
}

// Works on copies of the durable state, replays the kept changes over them in recorded order,
// prunes what became unreachable, then installs the result as both live and durable. `keep` is
// called with the mutex held.
SimulatedDisk::Kept SimulatedDisk::restart(const Keep& keep) {
  std::lock_guard lock(mutex_);
  Kept kept{unflushed_.size(), 0};
  std::map<FileId, Bytes> content;
  for (const auto& [id, file] : files_) content[id] = file.durable;
  std::map<std::string, FileId> names = durableNames_;
  std::set<std::string> directories = durableDirectories_;
  for (std::size_t i = 0; i < unflushed_.size(); ++i) {
    if (!keep(i, unflushed_.size())) continue;
    ++kept.kept;
    const Change& change = unflushed_[i];
    switch (change.kind) {
      case Change::Kind::Page: {
        Bytes& bytes = content[change.file];
        // Sets the length before copying, so a page can land beyond bytes that were lost. With
        // 512-byte pages, a 700-byte write to an empty file records pages 0 and 1; if only page 1
        // is kept, the file still has 700 bytes, the first 512 of them being what `resize` filled
        // in.
        bytes.resize(static_cast<std::size_t>(change.size));
        std::copy(change.image.begin(), change.image.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(change.page * static_cast<std::int64_t>(pageSize_)));
        break;
      }
      case Change::Kind::Resize:
        content[change.file].resize(static_cast<std::size_t>(change.size));
        break;
      case Change::Kind::Link:
        names[change.name] = change.file;
        break;
      case Change::Kind::Unlink:
        names.erase(change.name);
        break;
      case Change::Kind::Rename:
        names[change.to] = change.file;
        names.erase(change.name);
        break;
      case Change::Kind::MakeDirectory:
        directories.insert(change.name);
        break;
    }
  }
  // What lay in a directory whose making was lost is gone with it.
  std::erase_if(directories, [&directories](const std::string& directory) {
    return directory != "/" && !reachable(directory, directories);
  });
  std::erase_if(names, [&directories](const auto& name) { return !reachable(name.first, directories); });

  std::map<FileId, File> survivors;
  for (const auto& [name, id] : names) {
    // One file can end up under two names: if "a" is durable, the rename a to b is lost and b to c
    // is kept, both "a" and "c" name it. They share one entry, as before. Files left without a
    // name are not carried over.
    if (survivors.count(id) == 0) survivors[id] = File{content[id], content[id]};
  }
  files_ = std::move(survivors);
  names_ = names;
  durableNames_ = std::move(names);
  directories_ = directories;
  durableDirectories_ = std::move(directories);
  unflushed_.clear();
  // `nextHandle_` is not reset, so a handle from before the restart is never given out again and
  // fails in `handleOf`.
  handles_.clear();
  // -1 means no cut is planned. `operations_` runs on, so the count spans restarts.
  cutAt_ = -1;
  powered_ = true;
  lostAt_.clear();
  return kept;
}

void SimulatedDisk::enter(io::Operation operation, const std::string& path) {
  // Counts before testing, so operations tried while the power is off count too. Callers run this
  // before they change any file or name, which is why an operation hit by the cut has no effect on
  // the disk.
  ++operations_;
  if (powered_ && cutAt_ >= 0 && operations_ >= cutAt_) {
    powered_ = false;
    lostAt_ = std::string(operationName(operation)) + " " + path;
  }
  if (!powered_) throw PowerLost(operation, path);
}

// The reference points into `handles_` and holds until that entry is erased; other handles may
// come and go meanwhile.
SimulatedDisk::OpenFile& SimulatedDisk::handleOf(Handle handle, io::Operation operation) {
  const auto open = handles_.find(handle);
  if (open == handles_.end()) throw DiskError(std::errc::bad_file_descriptor, operation, "", "no such handle");
  return open->second;
}

SimulatedDisk::FileId SimulatedDisk::named(const std::string& path, io::Operation operation) const {
  const auto name = names_.find(path);
  if (name == names_.end()) throw DiskError(std::errc::no_such_file_or_directory, operation, path, "no such file:");
  return name->second;
}

void SimulatedDisk::requireDirectory(const std::string& path, io::Operation operation) const {
  if (directories_.count(path) == 0) {
    throw DiskError(std::errc::no_such_file_or_directory, operation, path, "no such directory:");
  }
}

SimulatedDisk::FileId SimulatedDisk::create(const std::string& path) {
  const FileId id = nextFile_++;
  // Indexing the map is what creates the file, with empty durable and live bytes.
  files_[id];
  names_[path] = id;
  // The name is a change of its own, apart from the data: under Posix metadata, a file that was
  // synced but whose directory was not can still vanish in a cut.
  unflushed_.push_back(Change::entry(Change::Kind::Link, id, path));
  return id;
}

// Records the whole pages touched by the bytes from `from` up to but not including `to`, as they
// are after the write. With 512-byte pages, 500 to 1030 touches pages 0, 1 and 2, and the last
// image stops at the file's end if that comes first. Each change carries the full new size, so any
// one of them restores the length.
void SimulatedDisk::recordPages(FileId file, std::int64_t from, std::int64_t to) {
  const Bytes& bytes = files_.at(file).current;
  const auto page = static_cast<std::int64_t>(pageSize_);
  for (std::int64_t index = from / page; index * page < to; ++index) {
    const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(index * page);
    const auto end = bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::int64_t>((index + 1) * page, static_cast<std::int64_t>(bytes.size())));
    unflushed_.push_back(Change::pageWrite(file, static_cast<std::int64_t>(bytes.size()), index, Bytes(begin, end)));
  }
}

SimulatedDisk::Handle SimulatedDisk::open(const std::string& path, io::File::Mode mode) {
  std::lock_guard lock(mutex_);
  enter(io::Operation::Open, path);
  requireDirectory(io::parentDirectory(path), io::Operation::Open);
  FileId id;
  const auto name = names_.find(path);
  if (name != names_.end()) {
    id = name->second;
    // An already empty file adds no change. Otherwise the old bytes stay durable until a flush, so
    // a cut may bring them back.
    if (mode == io::File::Mode::WriteTruncate && !files_.at(id).current.empty()) {
      files_.at(id).current.clear();
      unflushed_.push_back(Change::resize(id, 0));
    }
  } else if (mode == io::File::Mode::Read) {
    throw DiskError(std::errc::no_such_file_or_directory, io::Operation::Open, path, "no such file:");
  } else {
    id = create(path);
  }
  const Handle handle = nextHandle_++;
  handles_.emplace(handle, OpenFile{.file = id, .path = path, .mode = mode});
  return handle;
}

std::size_t SimulatedDisk::read(Handle handle, std::uint8_t* data, std::size_t size) {
  std::lock_guard lock(mutex_);
  OpenFile& open = handleOf(handle, io::Operation::Read);
  const std::size_t n = readLocked(open, open.position, data, size);
  open.position += static_cast<std::int64_t>(n);
  return n;
}

std::size_t SimulatedDisk::readAt(Handle handle, std::int64_t offset, std::uint8_t* data, std::size_t size) {
  std::lock_guard lock(mutex_);
  return readLocked(handleOf(handle, io::Operation::Read), offset, data, size);
}

std::size_t SimulatedDisk::readLocked(const OpenFile& open, std::int64_t offset, std::uint8_t* data, std::size_t size) {
  enter(io::Operation::Read, open.path);
  const Bytes& bytes = files_.at(open.file).current;
  const auto available = static_cast<std::int64_t>(bytes.size()) - offset;
  // Clamping gives a short read at the end of the file and 0 past it: in a 10-byte file, asking
  // for 4 bytes at offset 8 returns 2, and at offset 12 returns 0.
  const auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(available, 0, static_cast<std::int64_t>(size)));
  if (n > 0) std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), n, data);
  return n;
}

void SimulatedDisk::write(Handle handle, const std::uint8_t* data, std::size_t size) {
  std::lock_guard lock(mutex_);
  OpenFile& open = handleOf(handle, io::Operation::Write);
  const std::int64_t at =
      open.mode == io::File::Mode::Append ? static_cast<std::int64_t>(files_.at(open.file).current.size()) : open.position;
  writeLocked(open, io::Operation::Write, at, data, size);
  // Reached only when the write succeeded; after a throw the position is unchanged.
  open.position = at + static_cast<std::int64_t>(size);
}

void SimulatedDisk::writeAt(Handle handle, std::int64_t offset, const std::uint8_t* data, std::size_t size) {
  std::lock_guard lock(mutex_);
  writeLocked(handleOf(handle, io::Operation::Overwrite), io::Operation::Overwrite, offset, data, size);
}

void SimulatedDisk::writeLocked(const OpenFile& open, io::Operation operation, std::int64_t at, const std::uint8_t* data,
                                std::size_t size) {
  enter(operation, open.path);
  if (open.mode == io::File::Mode::Read) throw DiskError(std::errc::bad_file_descriptor, operation, open.path, "not open for writing:");
  Bytes& bytes = files_.at(open.file).current;
  const std::int64_t end = at + static_cast<std::int64_t>(size);
  // Grows the file but never shrinks it. A write starting past the end leaves a gap filled by
  // `resize`.
  if (end > static_cast<std::int64_t>(bytes.size())) bytes.resize(static_cast<std::size_t>(end));
  std::copy_n(data, size, bytes.begin() + static_cast<std::ptrdiff_t>(at));
  recordPages(open.file, at, end);
}

void SimulatedDisk::seek(Handle handle, std::int64_t position) {
  std::lock_guard lock(mutex_);
  OpenFile& open = handleOf(handle, io::Operation::Seek);
  enter(io::Operation::Seek, open.path);
  // Not checked against the size: a read past the end then returns 0 bytes and a write there
  // extends the file.
  open.position = position;
}

std::int64_t SimulatedDisk::size(Handle handle) {
  std::lock_guard lock(mutex_);
  OpenFile& open = handleOf(handle, io::Operation::Size);
  enter(io::Operation::Size, open.path);
  return static_cast<std::int64_t>(files_.at(open.file).current.size());
}

void SimulatedDisk::truncate(Handle handle, std::int64_t length) {
  std::lock_guard lock(mutex_);
  OpenFile& open = handleOf(handle, io::Operation::Truncate);
  enter(io::Operation::Truncate, open.path);
  if (open.mode == io::File::Mode::Read) {
    throw DiskError(std::errc::bad_file_descriptor, io::Operation::Truncate, open.path, "not open for writing:");
  }
  files_.at(open.file).current.resize(static_cast<std::size_t>(length));
  // Recorded as a change of size alone, so until a flush the cut-off bytes are still in the
  // durable copy.
  unflushed_.push_back(Change::resize(open.file, length));
}

void SimulatedDisk::sync(Handle handle) {
  std::lock_guard lock(mutex_);
  OpenFile& open = handleOf(handle, io::Operation::Sync);
  enter(io::Operation::Sync, open.path);
  // Asked before the copy below, so a flush that reports failure leaves the durable bytes as they
  // were.
  maybeFailAfterEffect(io::Operation::Sync, open.path, open.file);
  File& file = files_.at(open.file);
  file.durable = file.current;
  // These changes are now part of `durable`. If they stayed listed, a restart could replay an old
  // page over newer flushed bytes.
  dropUnflushedData(open.file);
  if (metadata_ == Metadata::Windows) makeEntriesDurable(nullptr);
}

void SimulatedDisk::lockExclusive(Handle handle) {
  std::lock_guard lock(mutex_);
  OpenFile& open = handleOf(handle, io::Operation::Lock);
  enter(io::Operation::Lock, open.path);
  for (const auto& [other, entry] : handles_) {
    // Compares files, not paths, so a lock still counts after a rename. A conflict throws at once
    // instead of waiting, and locking again through the same handle succeeds.
    if (other != handle && entry.file == open.file && entry.locked) {
      throw DiskError(std::errc::resource_unavailable_try_again, io::Operation::Lock, open.path, "locked:");
    }
  }
  open.locked = true;
}

void SimulatedDisk::close(Handle handle) {
  std::lock_guard lock(mutex_);
  // A copy, because the entry is erased next while its path and file are still needed. Erasing
  // first means the handle and its lock are gone even when the close then throws.
  const OpenFile open = handleOf(handle, io::Operation::Close);
  handles_.erase(handle);
  enter(io::Operation::Close, open.path);
  maybeFailAfterEffect(io::Operation::Close, open.path, open.file);
}

// Tells whether `path` still leads to the file behind the handle, which a rename or removal can
// change. It is counted and reported as a Lock operation.
bool SimulatedDisk::names(Handle handle, const std::string& path) {
  std::lock_guard lock(mutex_);
  const OpenFile& open = handleOf(handle, io::Operation::Lock);
  enter(io::Operation::Lock, path);
  const auto name = names_.find(path);
  return name != names_.end() && name->second == open.file;
}

void SimulatedDisk::rename(const std::string& from, const std::string& to) {
  std::lock_guard lock(mutex_);
  enter(io::Operation::Rename, from);
  const FileId id = named(from, io::Operation::Rename);
  requireDirectory(io::parentDirectory(to), io::Operation::Rename);
  // A file that `to` named before loses the name but stays in `files_`: open handles still use it,
  // and it comes back under `to` if a cut loses this rename.
  names_[to] = id;
  names_.erase(from);
  unflushed_.push_back(Change::entry(Change::Kind::Rename, id, from, to));
  maybeFailAfterEffect(io::Operation::Rename, from, id);
}

void SimulatedDisk::syncDirectory(const std::string& path) {
  std::lock_guard lock(mutex_);
  enter(io::Operation::SyncDirectory, path);
  requireDirectory(path, io::Operation::SyncDirectory);
  // The call still counts as an operation and still needs the directory to exist; pending entries
  // wait for the next file flush.
  if (metadata_ == Metadata::Windows) return;
  makeEntriesDurable(&path);
}

void SimulatedDisk::remove(const std::string& path) {
  std::lock_guard lock(mutex_);
  enter(io::Operation::Remove, path);
  const FileId id = named(path, io::Operation::Remove);
  // Only the name goes. The bytes stay in `files_` until a restart, for open handles and for the
  // durable name that still refers to them.
  names_.erase(path);
  unflushed_.push_back(Change::entry(Change::Kind::Unlink, id, path));
}

bool SimulatedDisk::exists(const std::string& path) {
  std::lock_guard lock(mutex_);
  enter(io::Operation::Exists, path);
  return names_.count(path) != 0 || directories_.count(path) != 0;
}

void SimulatedDisk::createDirectories(const std::string& path) {
  std::lock_guard lock(mutex_);
  enter(io::Operation::CreateDirectories, path);
  // Climbs from the deepest directory and stops at the first one already present, whose parents
  // exist too. For "/a/b" on a new disk it records "/a/b", then "/a", and stops at "/".
  for (std::string directory = path; directories_.insert(directory).second;) {
    unflushed_.push_back(Change::entry(Change::Kind::MakeDirectory, -1, directory));
    const std::string parent = io::parentDirectory(directory);
    if (parent == directory) break;
    directory = parent;
  }
}

}  // namespace tessel::testing

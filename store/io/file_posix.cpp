// The file layer on POSIX.
//
// The lock is flock(LOCK_EX | LOCK_NB). A flock lock belongs to the open file description, so
// it lasts exactly as long as the lock file's handle. The classic fcntl record locks belong to
// the process instead and are dropped when the process closes *any* descriptor of that file, for
// example a second, failing open of the same box or a tool reading the lock file, which would
// silently unlock a box that is still open. (Open-file-description fcntl locks would also do;
// flock is simpler and is also honoured between two handles of one process.)
#include "store/io/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <system_error>
#include <utility>

namespace tessel::io {
namespace {

[[noreturn]] void fail(const char* what, const std::string& path) {
  throw std::system_error(errno, std::generic_category(), std::string(what) + " " + path);
}

int openFlags(File::Mode mode) {
  switch (mode) {
    case File::Mode::Read:
      return O_RDONLY;
    case File::Mode::Append:
      return O_WRONLY | O_APPEND | O_CREAT;
    case File::Mode::WriteTruncate:
      return O_WRONLY | O_TRUNC | O_CREAT;
  }
  return O_RDONLY;
}

}  // namespace

File File::open(const std::string& path, Mode mode, const FaultHook* faults) {
  detail::check(faults, Operation::Open, path);
  int fd;
  do {
    fd = ::open(path.c_str(), openFlags(mode) | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) fail("cannot open", path);
  return File(fd, path, mode, faults);
}

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)), mode_(other.mode_), faults_(other.faults_) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (isOpen()) ::close(static_cast<int>(handle_));
    handle_ = std::exchange(other.handle_, -1);
    path_ = std::move(other.path_);
    mode_ = other.mode_;
    faults_ = other.faults_;
  }
  return *this;
}

File::~File() {
  if (isOpen()) ::close(static_cast<int>(handle_));
}

bool File::isOpen() const noexcept { return handle_ >= 0; }

std::size_t File::read(std::uint8_t* data, std::size_t size) {
  check(Operation::Read);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(static_cast<int>(handle_), data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot read", path_);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t File::readAt(std::int64_t offset, std::uint8_t* data, std::size_t size) {
  check(Operation::Read);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(static_cast<int>(handle_), data + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot read", path_);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void File::writeAll(const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  std::size_t limit = size;
  std::exception_ptr injected;
  try {
    check(Operation::Write);
  } catch (...) {
    injected = std::current_exception();
    limit = size / 2;
  }
  while (done < limit) {
    const ssize_t n = ::write(static_cast<int>(handle_), data + done, limit - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write", path_);
    }
    done += static_cast<std::size_t>(n);
  }
  if (injected) std::rethrow_exception(injected);
}

void File::seek(std::int64_t position) {
  check(Operation::Seek);
  if (::lseek(static_cast<int>(handle_), static_cast<off_t>(position), SEEK_SET) < 0) fail("cannot seek", path_);
}

std::int64_t File::size() {
  check(Operation::Size);
  struct stat st {};
  if (::fstat(static_cast<int>(handle_), &st) != 0) fail("cannot stat", path_);
  return static_cast<std::int64_t>(st.st_size);
}

void File::truncate(std::int64_t length) {
  check(Operation::Truncate);
  int rc;
  do {
    rc = ::ftruncate(static_cast<int>(handle_), static_cast<off_t>(length));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) fail("cannot truncate", path_);
}

void File::sync() {
  check(Operation::Sync);
  if (::fsync(static_cast<int>(handle_)) != 0) fail("cannot flush", path_);
}

void File::lockExclusive() {
  check(Operation::Lock);
  int rc;
  do {
    rc = ::flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) fail("cannot lock", path_);
}

bool lockHeldElsewhere(const std::error_code& error) noexcept {
  return error.category() == std::generic_category() && error.value() == EWOULDBLOCK;
}

void File::close() {
  if (!isOpen()) return;
  const int fd = static_cast<int>(std::exchange(handle_, -1));
  try {
    check(Operation::Close);
  } catch (...) {
    ::close(fd);
    throw;
  }
  // The descriptor is gone after close() even when it reports an error; retrying could close
  // an unrelated descriptor that another thread just opened.
  if (::close(fd) != 0 && errno != EINTR) fail("cannot close", path_);
}

void renameReplacing(const std::string& from, const std::string& to, const FaultHook* faults) {
  detail::check(faults, Operation::Rename, from);
  if (::rename(from.c_str(), to.c_str()) != 0) fail("cannot rename", from + " to " + to);
}

void syncDirectory(const std::string& path, const FaultHook* faults) {
  detail::check(faults, Operation::SyncDirectory, path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) fail("cannot open directory", path);
  const int rc = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (rc != 0) throw std::system_error(error, std::generic_category(), "cannot flush directory " + path);
}

void removeFile(const std::string& path, const FaultHook* faults) {
  detail::check(faults, Operation::Remove, path);
  if (::unlink(path.c_str()) != 0) fail("cannot delete", path);
}

FileLock FileLock::acquire(const std::string& path, const FaultHook* faults) {
  for (;;) {
    File file = File::open(path, File::Mode::WriteTruncate, faults);
    file.lockExclusive();
    struct stat locked {};
    struct stat named {};
    if (::fstat(static_cast<int>(file.handle_), &locked) != 0) fail("cannot stat", path);
    if (::stat(path.c_str(), &named) != 0) {
      if (errno != ENOENT) fail("cannot stat", path);
      continue;
    }
    if (named.st_dev == locked.st_dev && named.st_ino == locked.st_ino) return FileLock(std::move(file));
  }
}

}  // namespace tessel::io

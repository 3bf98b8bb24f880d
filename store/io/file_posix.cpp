// The real files on POSIX (store/io/native_file.h).
//
// The lock is flock(LOCK_EX | LOCK_NB). A flock lock belongs to the open file description, so
// it lasts exactly as long as the lock file's handle. The classic fcntl record locks belong to
// the process instead and are dropped when the process closes *any* descriptor of that file, for
// example a second, failing open of the same box or a tool reading the lock file, which would
// silently unlock a box that is still open. (Open-file-description fcntl locks would also do;
// flock is simpler and is also honoured between two handles of one process.)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "store/io/native_file.h"

namespace tessel::io::native {
namespace {

[[noreturn]] void fail(const char* what, const std::string& path) {
  throw std::system_error(errno, std::generic_category(), std::string(what) + " " + path);
}

int openFlags(File::Mode mode) {
  switch (mode) {
    case File::Mode::Read:
      return O_RDONLY;
    case File::Mode::Append:
      // Not O_APPEND: Linux would put a positional write (writeAt) at the end too.
      return O_WRONLY | O_CREAT;
    case File::Mode::WriteTruncate:
      return O_WRONLY | O_TRUNC | O_CREAT;
  }
  return O_RDONLY;
}

int fd(Handle handle) { return static_cast<int>(handle); }

}  // namespace

Handle open(const std::string& path, File::Mode mode, Sharing) {
  int opened;
  do {
    opened = ::open(path.c_str(), openFlags(mode) | O_CLOEXEC, 0644);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) fail("cannot open", path);
  return opened;
}

std::size_t read(Handle handle, const std::string& path, std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd(handle), data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot read", path);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t readAt(Handle handle, const std::string& path, std::int64_t offset, std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd(handle), data + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot read", path);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void write(Handle handle, const std::string& path, File::Mode mode, const std::uint8_t* data, std::size_t size) {
  if (mode == File::Mode::Append && ::lseek(fd(handle), 0, SEEK_END) < 0) fail("cannot seek", path);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd(handle), data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write", path);
    }
    done += static_cast<std::size_t>(n);
  }
}

void writeAt(Handle handle, const std::string& path, std::int64_t offset, const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd(handle), data + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write", path);
    }
    done += static_cast<std::size_t>(n);
  }
}

void seek(Handle handle, const std::string& path, std::int64_t position) {
  if (::lseek(fd(handle), static_cast<off_t>(position), SEEK_SET) < 0) fail("cannot seek", path);
}

std::int64_t size(Handle handle, const std::string& path) {
  struct stat st {};
  if (::fstat(fd(handle), &st) != 0) fail("cannot stat", path);
  return static_cast<std::int64_t>(st.st_size);
}

void truncate(Handle handle, const std::string& path, std::int64_t length) {
  int rc;
  do {
    rc = ::ftruncate(fd(handle), static_cast<off_t>(length));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) fail("cannot truncate", path);
}

void sync(Handle handle, const std::string& path) {
  if (::fsync(fd(handle)) != 0) fail("cannot flush", path);
}

void lockExclusive(Handle handle, const std::string& path) {
  int rc;
  do {
    rc = ::flock(fd(handle), LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) fail("cannot lock", path);
}

void close(Handle handle, const std::string& path) {
  // The descriptor is gone after close() even when it reports an error; retrying could close
  // an unrelated descriptor that another thread just opened.
  if (::close(fd(handle)) != 0 && errno != EINTR) fail("cannot close", path);
}

void closeQuietly(Handle handle) noexcept { ::close(fd(handle)); }

bool names(Handle handle, const std::string& path) {
  struct stat locked {};
  struct stat named {};
  if (::fstat(fd(handle), &locked) != 0) fail("cannot stat", path);
  if (::stat(path.c_str(), &named) != 0) {
    if (errno != ENOENT) fail("cannot stat", path);
    return false;
  }
  return named.st_dev == locked.st_dev && named.st_ino == locked.st_ino;
}

void rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) fail("cannot rename", from + " to " + to);
}

void syncDirectory(const std::string& path) {
  const int opened = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened < 0) fail("cannot open directory", path);
  const int rc = ::fsync(opened);
  const int error = errno;
  ::close(opened);
  // A file system that cannot flush a directory at all says so with these; its renames are as
  // durable as it makes them.
  if (rc != 0 && error != EINVAL && error != ENOTSUP) {
    throw std::system_error(error, std::generic_category(), "cannot flush directory " + path);
  }
}

void remove(const std::string& path) {
  if (::unlink(path.c_str()) != 0) fail("cannot delete", path);
}

}  // namespace tessel::io::native

namespace tessel::io {

bool lockHeldElsewhere(const std::error_code& error) noexcept {
  return error.category() == std::generic_category() && error.value() == EWOULDBLOCK;
}

}  // namespace tessel::io

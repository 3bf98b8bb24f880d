// The file layer on Win32, through the wide-character API.
//
// Handles share read and write access and nothing more: the backend holds a reading and an
// appending handle on the same box file, and another program may read a box (or, as the box's
// own tool does, open it to write). They do not share delete access, which is what a deletion or
// a rename asks for: while a box file or a compaction file is open here, another process that
// tries to delete, move or replace it gets a sharing violation ("in use") instead of taking the
// file from under the box. The backend closes its handles before its own compaction replaces
// the box file, so no step of it needs more. The one exception is the lock file, whose holder
// deletes it while still holding it (FileLock::releaseAndRemove): its handle shares delete
// access too. Exclusion between processes comes from LockFileEx on the lock file, not from
// sharing modes.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

#include "store/io/file.h"

namespace tessel::io {
namespace {

[[noreturn]] void fail(const char* what, const std::string& path, DWORD error = GetLastError()) {
  throw std::system_error(static_cast<int>(error), std::system_category(), std::string(what) + " " + path);
}

std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) fail("invalid UTF-8 in path", utf8);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

HANDLE asHandle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kShareAll = kShareReadWrite | FILE_SHARE_DELETE;
constexpr DWORD kMaxChunk = 1u << 30;

HANDLE openHandle(const std::string& path, File::Mode mode, DWORD share) {
  using Mode = File::Mode;
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  switch (mode) {
    case Mode::Read:
      break;
    case Mode::Append:
      // Truncation needs write access, which append-only access would not give.
      access = GENERIC_WRITE;
      disposition = OPEN_ALWAYS;
      break;
    case Mode::WriteTruncate:
      access = GENERIC_WRITE;
      disposition = CREATE_ALWAYS;
      break;
  }
  HANDLE h = CreateFileW(wide(path).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) fail("cannot open", path);
  return h;
}

}  // namespace

File File::open(const std::string& path, Mode mode, const FaultHook* faults) {
  detail::check(faults, Operation::Open, path);
  return File(reinterpret_cast<std::intptr_t>(openHandle(path, mode, kShareReadWrite)), path, mode, faults);
}

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)), mode_(other.mode_), faults_(other.faults_) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (isOpen()) CloseHandle(asHandle(handle_));
    handle_ = std::exchange(other.handle_, -1);
    path_ = std::move(other.path_);
    mode_ = other.mode_;
    faults_ = other.faults_;
  }
  return *this;
}

File::~File() {
  if (isOpen()) CloseHandle(asHandle(handle_));
}

bool File::isOpen() const noexcept { return handle_ != -1; }

std::size_t File::read(std::uint8_t* data, std::size_t size) {
  check(Operation::Read);
  std::size_t done = 0;
  while (done < size) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, kMaxChunk));
    if (!ReadFile(asHandle(handle_), data + done, want, &n, nullptr)) fail("cannot read", path_);
    if (n == 0) break;
    done += n;
  }
  return done;
}

std::size_t File::readAt(std::int64_t offset, std::uint8_t* data, std::size_t size) {
  seek(offset);
  return read(data, size);
}

void File::writeAll(const std::uint8_t* data, std::size_t size) {
  std::size_t limit = size;
  std::exception_ptr injected;
  try {
    check(Operation::Write);
  } catch (...) {
    injected = std::current_exception();
    limit = size / 2;
  }
  if (mode_ == Mode::Append) {
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(asHandle(handle_), zero, nullptr, FILE_END)) fail("cannot seek", path_);
  }
  std::size_t done = 0;
  while (done < limit) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(limit - done, kMaxChunk));
    if (!WriteFile(asHandle(handle_), data + done, want, &n, nullptr)) fail("cannot write", path_);
    done += n;
  }
  if (injected) std::rethrow_exception(injected);
}

void File::seek(std::int64_t position) {
  check(Operation::Seek);
  LARGE_INTEGER to{};
  to.QuadPart = position;
  if (!SetFilePointerEx(asHandle(handle_), to, nullptr, FILE_BEGIN)) fail("cannot seek", path_);
}

std::int64_t File::size() {
  check(Operation::Size);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(asHandle(handle_), &size)) fail("cannot get the size of", path_);
  return size.QuadPart;
}

void File::truncate(std::int64_t length) {
  check(Operation::Truncate);
  LARGE_INTEGER to{};
  to.QuadPart = length;
  if (!SetFilePointerEx(asHandle(handle_), to, nullptr, FILE_BEGIN) || !SetEndOfFile(asHandle(handle_))) {
    fail("cannot truncate", path_);
  }
}

void File::sync() {
  check(Operation::Sync);
  if (!FlushFileBuffers(asHandle(handle_))) fail("cannot flush", path_);
}

void File::lockExclusive() {
  check(Operation::Lock);
  OVERLAPPED whole{};
  if (!LockFileEx(asHandle(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
    fail("cannot lock", path_);
  }
}

bool lockHeldElsewhere(const std::error_code& error) noexcept {
  return error.category() == std::system_category() && error.value() == ERROR_LOCK_VIOLATION;
}

void File::close() {
  if (!isOpen()) return;
  HANDLE h = asHandle(std::exchange(handle_, -1));
  try {
    check(Operation::Close);
  } catch (...) {
    CloseHandle(h);
    throw;
  }
  if (!CloseHandle(h)) fail("cannot close", path_);
}

void renameReplacing(const std::string& from, const std::string& to, const FaultHook* faults) {
  detail::check(faults, Operation::Rename, from);
  // Write-through: the call returns only once the move is on the disk, which is what the
  // directory flush does on POSIX.
  if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    fail("cannot rename", from + " to " + to);
  }
}

void syncDirectory(const std::string& path, const FaultHook* faults) {
  // Nothing to do on Windows: directory entries are not flushed through a handle there (opening
  // a directory for FlushFileBuffers needs rights a user does not have), NTFS journals the rename
  // itself, and renameReplacing already waits for the move to reach the disk (write-through).
  detail::check(faults, Operation::SyncDirectory, path);
}

void removeFile(const std::string& path, const FaultHook* faults) {
  detail::check(faults, Operation::Remove, path);
  if (!DeleteFileW(wide(path).c_str())) fail("cannot delete", path);
}

FileLock FileLock::acquire(const std::string& path, const FaultHook* faults) {
  for (;;) {
    detail::check(faults, Operation::Open, path);
    File file(reinterpret_cast<std::intptr_t>(openHandle(path, File::Mode::WriteTruncate, kShareAll)), path,
              File::Mode::WriteTruncate, faults);
    file.lockExclusive();
    BY_HANDLE_FILE_INFORMATION locked{};
    if (!GetFileInformationByHandle(asHandle(file.handle_), &locked)) fail("cannot inspect", path);
    HANDLE named = CreateFileW(wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (named == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND) continue;
      fail("cannot open", path, error);
    }
    BY_HANDLE_FILE_INFORMATION current{};
    const BOOL ok = GetFileInformationByHandle(named, &current);
    const DWORD error = GetLastError();
    CloseHandle(named);
    if (!ok) fail("cannot inspect", path, error);
    if (current.dwVolumeSerialNumber == locked.dwVolumeSerialNumber && current.nFileIndexHigh == locked.nFileIndexHigh &&
        current.nFileIndexLow == locked.nFileIndexLow) {
      return FileLock(std::move(file));
    }
  }
}

}  // namespace tessel::io

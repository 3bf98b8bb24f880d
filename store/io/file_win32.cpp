// The real files on Win32 (store/io/native_file.h), through the wide-character API.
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
#include <iterator>
#include <system_error>
#include <utility>

#include "store/io/native_file.h"

namespace tessel::io::native {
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

HANDLE asHandle(Handle h) { return reinterpret_cast<HANDLE>(h); }

constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kShareAll = kShareReadWrite | FILE_SHARE_DELETE;
constexpr DWORD kMaxChunk = 1u << 30;

// The pauses between the tries of a rename refused because another program holds one of its
// files: about a second in all, as long as such a program holds a file it looks at, and short
// enough for a compaction that runs on a worker to wait.
constexpr DWORD kRenamePauses[] = {10, 20, 40, 80, 160, 320, 400};

}  // namespace

Handle open(const std::string& path, File::Mode mode, Sharing sharing) {
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  switch (mode) {
    case File::Mode::Read:
      break;
    case File::Mode::Append:
      // Truncation needs write access, which append-only access would not give.
      access = GENERIC_WRITE;
      disposition = OPEN_ALWAYS;
      break;
    case File::Mode::WriteTruncate:
      access = GENERIC_WRITE;
      disposition = CREATE_ALWAYS;
      break;
  }
  const DWORD share = sharing == Sharing::ReadWriteDelete ? kShareAll : kShareReadWrite;
  HANDLE h = CreateFileW(wide(path).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) fail("cannot open", path);
  return reinterpret_cast<Handle>(h);
}

std::size_t read(Handle handle, const std::string& path, std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, kMaxChunk));
    if (!ReadFile(asHandle(handle), data + done, want, &n, nullptr)) fail("cannot read", path);
    if (n == 0) break;
    done += n;
  }
  return done;
}

std::size_t readAt(Handle handle, const std::string& path, std::int64_t offset, std::uint8_t* data, std::size_t size) {
  seek(handle, path, offset);
  return read(handle, path, data, size);
}

void write(Handle handle, const std::string& path, File::Mode mode, const std::uint8_t* data, std::size_t size) {
  if (mode == File::Mode::Append) {
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(asHandle(handle), zero, nullptr, FILE_END)) fail("cannot seek", path);
  }
  std::size_t done = 0;
  while (done < size) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, kMaxChunk));
    if (!WriteFile(asHandle(handle), data + done, want, &n, nullptr)) fail("cannot write", path);
    done += n;
  }
}

void writeAt(Handle handle, const std::string& path, std::int64_t offset, const std::uint8_t* data, std::size_t size) {
  seek(handle, path, offset);
  write(handle, path, File::Mode::WriteTruncate, data, size);
}

void seek(Handle handle, const std::string& path, std::int64_t position) {
  LARGE_INTEGER to{};
  to.QuadPart = position;
  if (!SetFilePointerEx(asHandle(handle), to, nullptr, FILE_BEGIN)) fail("cannot seek", path);
}

std::int64_t size(Handle handle, const std::string& path) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(asHandle(handle), &size)) fail("cannot get the size of", path);
  return size.QuadPart;
}

void truncate(Handle handle, const std::string& path, std::int64_t length) {
  LARGE_INTEGER to{};
  to.QuadPart = length;
  if (!SetFilePointerEx(asHandle(handle), to, nullptr, FILE_BEGIN) || !SetEndOfFile(asHandle(handle))) {
    fail("cannot truncate", path);
  }
}

void sync(Handle handle, const std::string& path) {
  if (!FlushFileBuffers(asHandle(handle))) fail("cannot flush", path);
}

void lockExclusive(Handle handle, const std::string& path) {
  OVERLAPPED whole{};
  if (!LockFileEx(asHandle(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
    fail("cannot lock", path);
  }
}

void close(Handle handle, const std::string& path) {
  if (!CloseHandle(asHandle(handle))) fail("cannot close", path);
}

void closeQuietly(Handle handle) noexcept { CloseHandle(asHandle(handle)); }

bool names(Handle handle, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION locked{};
  if (!GetFileInformationByHandle(asHandle(handle), &locked)) fail("cannot inspect", path);
  HANDLE named = CreateFileW(wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (named == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return false;
    fail("cannot open", path, error);
  }
  BY_HANDLE_FILE_INFORMATION current{};
  const BOOL ok = GetFileInformationByHandle(named, &current);
  const DWORD error = GetLastError();
  CloseHandle(named);
  if (!ok) fail("cannot inspect", path, error);
  return current.dwVolumeSerialNumber == locked.dwVolumeSerialNumber && current.nFileIndexHigh == locked.nFileIndexHigh &&
         current.nFileIndexLow == locked.nFileIndexLow;
}

void rename(const std::string& from, const std::string& to) {
  const std::wstring source = wide(from);
  const std::wstring target = wide(to);
  for (std::size_t attempt = 0;; ++attempt) {
    // Write-through is documented to flush a move made as a copy and a delete (across volumes)
    // before the call returns; a rename within one volume gets no such promise. The box file
    // backend therefore flushes the renamed-in file afterwards, which commits NTFS's journal.
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return;
    const DWORD error = GetLastError();
    // A scanner, the indexer or a sync client that opened either file for a moment without
    // sharing its deletion makes the rename fail with one of these until it lets go.
    const bool heldForAMoment = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
    if (!heldForAMoment || attempt == std::size(kRenamePauses)) fail("cannot rename", from + " to " + to, error);
    Sleep(kRenamePauses[attempt]);
  }
}

void syncDirectory(const std::string&) {
  // Nothing can be done on Windows: a directory is not flushed through a handle (opening one for
  // FlushFileBuffers needs rights a user does not have). NTFS journals creations and renames, and
  // flushing a file of the volume commits the journal: the box file backend flushes the old box
  // file before a compaction (which also commits the box file's creation) and the renamed-in file
  // after it, and a rename that a power cut undoes still brings back complete content.
}

void remove(const std::string& path) {
  if (!DeleteFileW(wide(path).c_str())) fail("cannot delete", path);
}

}  // namespace tessel::io::native

namespace tessel::io {

bool lockHeldElsewhere(const std::error_code& error) noexcept {
  return error.category() == std::system_category() && error.value() == ERROR_LOCK_VIOLATION;
}

}  // namespace tessel::io

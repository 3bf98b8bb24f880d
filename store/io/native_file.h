#pragma once
// The real files under io::File and the functions of store/io/file.h: one implementation per
// platform (file_posix.cpp, file_win32.cpp). file.cpp runs the fault hook and picks a FileLayer
// when there is one; these only do the work and throw the OS error, with `path` in the message.
// Internal to store/io.

#include <cstddef>
#include <cstdint>
#include <string>

#include "store/io/file.h"

namespace tessel::io::native {

using Handle = std::intptr_t;

// What others may do with a file while this handle has it open: read and write it, and also
// delete or rename it (on Windows; POSIX never stops them).
enum class Sharing { ReadWrite, ReadWriteDelete };

Handle open(const std::string& path, File::Mode mode, Sharing sharing = Sharing::ReadWrite);
std::size_t read(Handle handle, const std::string& path, std::uint8_t* data, std::size_t size);
std::size_t readAt(Handle handle, const std::string& path, std::int64_t offset, std::uint8_t* data, std::size_t size);
void write(Handle handle, const std::string& path, File::Mode mode, const std::uint8_t* data, std::size_t size);
void writeAt(Handle handle, const std::string& path, std::int64_t offset, const std::uint8_t* data, std::size_t size);
void seek(Handle handle, const std::string& path, std::int64_t position);
std::int64_t size(Handle handle, const std::string& path);
void truncate(Handle handle, const std::string& path, std::int64_t length);
void sync(Handle handle, const std::string& path);
void lockExclusive(Handle handle, const std::string& path);
void close(Handle handle, const std::string& path);
void closeQuietly(Handle handle) noexcept;
// Whether `path` still names the file `handle` has open; false when nothing has that name.
bool names(Handle handle, const std::string& path);

void rename(const std::string& from, const std::string& to);
void syncDirectory(const std::string& path);
void remove(const std::string& path);

}  // namespace tessel::io::native

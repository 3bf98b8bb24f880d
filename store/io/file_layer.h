#pragma once
// FileLayer: files other than the real ones, under the store's file operations.
//
// The store reaches files only through its Environment (store/io/environment.h), and the
// Environment through io::File and the functions of store/io/file.h. Those work on the real
// files unless the Environment was given a FileLayer: then every one of them goes to the layer
// instead, after the fault hook, so that a test can put the real backend on files of its own
// making (a simulated disk that loses what was not flushed when the power goes). The real files
// do not go through this interface: without a layer nothing but a null test is added to an
// operation.
//
// A layer answers the same contracts as the real files (store/io/file.h): handles are numbers of
// its choosing from 0 up, each operation blocks until done or throws (std::system_error for what
// a file system refuses), a handle stays valid on its file when the file is renamed or removed,
// and an exclusive lock is refused at once while another handle holds it. A layer is called from
// whatever thread runs the operation and must outlive every handle opened on it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "store/io/file.h"

namespace tessel::io {

class FileLayer {
 public:
  using Handle = std::intptr_t;

  virtual ~FileLayer() = default;

  virtual Handle open(const std::string& path, File::Mode mode) = 0;
  // From the handle's position, which it advances; fewer bytes only at the end of the file.
  virtual std::size_t read(Handle handle, std::uint8_t* data, std::size_t size) = 0;
  virtual std::size_t readAt(Handle handle, std::int64_t offset, std::uint8_t* data, std::size_t size) = 0;
  // Every byte, at the end of the file for a handle opened to append, else at its position.
  virtual void write(Handle handle, const std::uint8_t* data, std::size_t size) = 0;
  virtual void writeAt(Handle handle, std::int64_t offset, const std::uint8_t* data, std::size_t size) = 0;
  virtual void seek(Handle handle, std::int64_t position) = 0;
  virtual std::int64_t size(Handle handle) = 0;
  virtual void truncate(Handle handle, std::int64_t length) = 0;
  // Makes the file's content durable.
  virtual void sync(Handle handle) = 0;
  virtual void lockExclusive(Handle handle) = 0;
  // The handle is gone afterwards, even when this throws.
  virtual void close(Handle handle) = 0;
  // Whether `path` still names the file that `handle` has open.
  virtual bool names(Handle handle, const std::string& path) = 0;

  virtual void rename(const std::string& from, const std::string& to) = 0;
  // Makes the entries of a directory (creations, renames, removals in it) durable.
  virtual void syncDirectory(const std::string& path) = 0;
  virtual void remove(const std::string& path) = 0;
  virtual bool exists(const std::string& path) = 0;
  virtual void createDirectories(const std::string& path) = 0;
};

}  // namespace tessel::io

#pragma once
// BufferedFileReader: reads a file front to back through one buffer, for compaction.
//
// The buffer starts at 64000 bytes and is replaced by one of exactly n bytes when a request
// needs more than it holds. `loadBytes(n)` makes at least n unread bytes available when the file
// has them, with one read request; `skip` and `view` consume bytes already loaded, and
// `skipAhead` passes over bytes without reading those not loaded yet, so that passing over a long
// run of bytes costs no memory. The reader reads from the handle's position at `start` on;
// `offset()` is the file position of the next unread byte, counting from `start`. The
// environment and the handle must outlive the reader, and only one `loadBytes` or `skipAhead` may
// be outstanding at a time.

#include <cstddef>
#include <cstdint>
#include <span>

#include "async/future.h"
#include "store/io/environment.h"
#include "store/io/file.h"
#include "store/value.h"

namespace tessel {

class BufferedFileReader {
 public:
  static constexpr std::size_t kDefaultBufferSize = 64000;

  // Reads run on the environment's workers.
  // `file` is positioned at `start`.
  BufferedFileReader(const Environment& environment, io::File& file, std::size_t bufferSize = kDefaultBufferSize,
                     std::int64_t start = 0);

  std::size_t remaining() const noexcept { return bufferSize_ - bufferOffset_; }
  std::int64_t offset() const noexcept { return fileOffset_ - static_cast<std::int64_t>(remaining()); }
  std::size_t capacity() const noexcept { return buffer_.size(); }

  // Completes later with the number of unread bytes now in the buffer, which is less than n
  // only at the end of the file; at once when n bytes are already there.
  async::Future<std::size_t> loadBytes(std::size_t n);

  // Passes over the next n bytes, loaded or not: what is not loaded yet is never read (the handle
  // is moved past it). Whether the file has them shows at the next `loadBytes`.
  async::Future<void> skipAhead(std::size_t n);

  // Both require n <= remaining().
  void skip(std::size_t n);
  std::span<const std::uint8_t> view(std::size_t n);

 private:
  const Environment* environment_;
  io::File* file_;
  Bytes buffer_;
  std::size_t bufferSize_ = 0;
  std::size_t bufferOffset_ = 0;
  std::int64_t fileOffset_ = 0;
  std::int64_t start_ = 0;
};

}  // namespace tessel

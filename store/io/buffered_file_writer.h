#pragma once
// BufferedFileWriter: collects small writes into blocks of at least 64000 bytes, for compaction.
//
// `write` copies the bytes; once 64000 bytes or more are collected it flushes them with one
// file write. `flush` writes whatever is collected. The environment and the handle must outlive
// the writer, and each call must complete before the next one is made.

#include <cstddef>
#include <cstdint>
#include <span>

#include "async/future.h"
#include "store/io/environment.h"
#include "store/io/file.h"
#include "store/value.h"

namespace tessel {

class BufferedFileWriter {
 public:
  static constexpr std::size_t kMaxBufferSize = 64000;

  // Writes run on the environment's workers.
  BufferedFileWriter(const Environment& environment, io::File& file) : environment_(&environment), file_(&file) {}

  async::Future<void> write(std::span<const std::uint8_t> bytes);
  async::Future<void> flush();

  std::size_t buffered() const noexcept { return builder_.size(); }

 private:
  const Environment* environment_;
  io::File* file_;
  Bytes builder_;
};

}  // namespace tessel

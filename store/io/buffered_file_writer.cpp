/*
 * Gathers bytes in builder_ and passes the whole block to the environment at the threshold or on
 * flush.
 */
#include "store/io/buffered_file_writer.h"

#include <utility>


namespace tessel {

async::Future<void> BufferedFileWriter::write(std::span<const std::uint8_t> bytes) {
  builder_.insert(builder_.end(), bytes.begin(), bytes.end());
  if (builder_.size() >= kMaxBufferSize) return flush();
  return async::Future<void>::ready();
}

async::Future<void> BufferedFileWriter::flush() {
  if (builder_.empty()) return async::Future<void>::ready();
  // The job owns the block, and builder_ is already empty when run is called.
  return environment_->run([file = file_, block = std::exchange(builder_, {})] { file->writeAll(block.data(), block.size()); });
}

}  // namespace tessel

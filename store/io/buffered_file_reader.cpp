/*
 * Unread bytes lie in buffer_ from bufferOffset_ up to bufferSize_, and fileOffset_ counts the
 * bytes read or passed over since start_. loadBytes moves the unread bytes to the front and fills
 * the space behind them; view and skip then only advance bufferOffset_. A view points into the
 * buffer, so a later loadBytes may overwrite or free what it shows.
 */
#include "store/io/buffered_file_reader.h"

#include <cstring>
#include <stdexcept>


namespace tessel {

BufferedFileReader::BufferedFileReader(const Environment& environment, io::File& file, std::size_t bufferSize,
                                       std::int64_t start)
    : environment_(&environment), file_(&file), buffer_(bufferSize), start_(start) {}

async::Future<std::size_t> BufferedFileReader::loadBytes(std::size_t n) {
  const std::size_t unread = remaining();
  if (unread >= n) co_return unread;
  if (buffer_.size() < n) {
    Bytes bigger(n);
    std::memcpy(bigger.data(), buffer_.data() + bufferOffset_, unread);
    buffer_ = std::move(bigger);
  } else {
    // The two ranges may overlap, which memcpy does not allow.
    std::memmove(buffer_.data(), buffer_.data() + bufferOffset_, unread);
  }
  bufferOffset_ = 0;
  bufferSize_ = unread;
  io::File* file = file_;
  std::uint8_t* free = buffer_.data() + unread;
  const std::size_t room = buffer_.size() - unread;
  const std::size_t read = co_await environment_->run([file, free, room] { return file->read(free, room); });
  bufferSize_ = unread + read;
  fileOffset_ += static_cast<std::int64_t>(read);
  co_return bufferSize_;
}

async::Future<void> BufferedFileReader::skipAhead(std::size_t n) {
  if (n <= remaining()) {
    bufferOffset_ += n;
    co_return;
  }
  // Uses remaining() before the resets below make it 0. With 64000 bytes loaded from start 1000
  // and 20 consumed, skipping 700000 adds 636020, giving 700020 and a seek to 701020.
  fileOffset_ += static_cast<std::int64_t>(n - remaining());
  bufferOffset_ = 0;
  bufferSize_ = 0;
  io::File* file = file_;
  const std::int64_t position = start_ + fileOffset_;
  co_await environment_->run([file, position] { file->seek(position); });
}

void BufferedFileReader::skip(std::size_t n) {
  if (n > remaining()) throw std::out_of_range("BufferedFileReader: skipping past the loaded bytes");
  bufferOffset_ += n;
}

std::span<const std::uint8_t> BufferedFileReader::view(std::size_t n) {
  if (n > remaining()) throw std::out_of_range("BufferedFileReader: viewing past the loaded bytes");
  std::span<const std::uint8_t> bytes(buffer_.data() + bufferOffset_, n);
  bufferOffset_ += n;
  return bytes;
}

}  // namespace tessel

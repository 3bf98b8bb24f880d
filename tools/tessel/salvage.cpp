#include "tools/tessel/salvage.h"

#include <exception>

#include "store/binary/binary_reader_impl.h"
#include "store/binary/frame_helper.h"
#include "store/crypto/crc32.h"

namespace tessel::tool {
namespace {

// The smallest frame: its length, an empty key and its checksum.
constexpr std::int64_t kMinFrameLength = 8;

std::uint32_t uint32At(std::span<const std::uint8_t> bytes, std::size_t at) {
  return FrameHelper::announcedLength(bytes.subspan(at, 4));
}

// Whether a frame whose length and checksum agree starts at `at`; its length then.
std::int64_t checkedFrameAt(std::span<const std::uint8_t> bytes, std::size_t at) {
  const std::int64_t length = uint32At(bytes, at);
  if (length < kMinFrameLength || length > static_cast<std::int64_t>(bytes.size() - at)) return 0;
  const auto body = static_cast<std::size_t>(length - 4);
  if (Crc32::compute(bytes.data(), at, body) != uint32At(bytes, at + body)) return 0;
  return length;
}

}  // namespace

Salvaged salvageFrames(std::span<const std::uint8_t> bytes, TypeRegistry& registry) {
  Salvaged salvaged;
  std::size_t at = 0;
  while (bytes.size() - at >= static_cast<std::size_t>(kMinFrameLength)) {
    const std::int64_t length = checkedFrameAt(bytes, at);
    if (length == 0) {
      ++salvaged.bytesSkipped;
      ++at;
      continue;
    }
    FramePtr frame;
    try {
      BinaryReaderImpl reader(bytes.data() + at, static_cast<std::size_t>(length), registry);
      frame = reader.readFrame(static_cast<std::int64_t>(at));
    } catch (const std::exception&) {
      frame = nullptr;
    }
    if (frame) {
      salvaged.frames.push_back(std::move(frame));
    } else {
      // Its length and checksum agree, so the next frame starts behind it.
      ++salvaged.undecodable;
      salvaged.bytesSkipped += length;
    }
    at += static_cast<std::size_t>(length);
  }
  salvaged.bytesSkipped += static_cast<std::int64_t>(bytes.size() - at);
  return salvaged;
}

}  // namespace tessel::tool

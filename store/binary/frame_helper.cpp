/*
 * Cuts bytes into frames by peeking at each announced length before the reader decodes it, so that
 * one loop can serve both whole images and pieces that may end inside a frame.
 */
#include "store/binary/frame_helper.h"

#include "store/binary/binary_reader_impl.h"

namespace tessel {
namespace {

// The smallest frame: its length, an empty key and its checksum.
constexpr std::uint32_t kMinFrameLength = 8;

}  // namespace

std::uint32_t FrameHelper::announcedLength(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

FrameHelper::Loaded FrameHelper::loadFrames(std::span<const std::uint8_t> bytes, std::int64_t base,
                                            TypeRegistry& registry, std::vector<FramePtr>& frames) {
  BinaryReaderImpl reader(bytes.data(), bytes.size(), registry);
  Loaded loaded;
  while (reader.availableBytes() >= 4) {
    const std::size_t position = reader.usedBytes();
    const std::uint32_t length = announcedLength(bytes.subspan(position));
    // A length below 8 can never become a frame, however many bytes follow, so it goes on to the
    // reader instead of counting as cut off.
    if (length >= kMinFrameLength && reader.availableBytes() < length) break;
    FramePtr frame = reader.readFrame(base + static_cast<std::int64_t>(position));
    if (!frame) {
      loaded.damaged = true;
      break;
    }
    frames.push_back(std::move(frame));
    // Moves only after a whole frame is kept, so a failed read leaves it at the end of the good
    // data.
    loaded.consumed = reader.usedBytes();
  }
  return loaded;
}

std::int64_t FrameHelper::framesFromBytes(std::span<const std::uint8_t> bytes, TypeRegistry& registry,
                                          std::vector<FramePtr>& frames) {
  const Loaded loaded = loadFrames(bytes, 0, registry, frames);
  // Empty input compares 0 with 0 and so gives -1.
  return loaded.consumed == bytes.size() ? -1 : static_cast<std::int64_t>(loaded.consumed);
}

}  // namespace tessel

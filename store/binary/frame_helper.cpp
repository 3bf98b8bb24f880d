#include "store/binary/frame_helper.h"

#include "store/binary/binary_reader_impl.h"

namespace tessel {

std::int64_t FrameHelper::framesFromBytes(std::span<const std::uint8_t> bytes, Keystore& keystore,
                                          TypeRegistry& registry) {
  BinaryReaderImpl reader(bytes.data(), bytes.size(), registry);
  while (reader.availableBytes() > 0) {
    const auto position = static_cast<std::int64_t>(reader.usedBytes());
    FramePtr frame = reader.readFrame(position);
    if (!frame) return position;
    keystore.insert(std::move(frame), false);
  }
  return -1;
}

}  // namespace tessel

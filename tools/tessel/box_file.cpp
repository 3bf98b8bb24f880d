/*
 * Loads a whole box file into memory and feeds its frames to a Keystore in file order.
 */
#include "tools/tessel/box_file.h"

#include "store/binary/binary_reader_impl.h"
#include "store/io/file.h"

namespace tessel::tool {

BoxFileContents readBoxFile(const std::string& path, TypeRegistry& registry) {
  const Bytes bytes = io::readWholeFile(path);
  BoxFileContents contents;
  contents.keystore = std::make_unique<Keystore>();
  contents.bytes = static_cast<std::int64_t>(bytes.size());
  BinaryReaderImpl reader(bytes.data(), bytes.size(), registry);
  while (reader.availableBytes() > 0) {
    const auto position = static_cast<std::int64_t>(reader.usedBytes());
    FramePtr frame = reader.readFrame(position);
    if (!frame) {
      // Taken before the read, position is where the bad frame starts and the last good one ends.
      // Nothing after it is looked at.
      contents.damagedAt = position;
      break;
    }
    contents.keystore->load(std::move(frame));
    ++contents.frames;
  }
  return contents;
}

}  // namespace tessel::tool

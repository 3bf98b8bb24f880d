#pragma once
// FrameHelper: decodes box file images into frames, in file order. Where the frames go (a box's
// keystore) is the caller's business.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "store/binary/frame.h"
#include "store/registry/type_registry.h"

namespace tessel {

class FrameHelper {
 public:
  // Appends every frame of `bytes` to `frames`, each positioned at its offset in `bytes`.
  // Returns -1 when every byte belonged to a good frame, else the position of the first frame
  // that is cut off or fails its checksum (the end of the good data). A frame whose checksum
  // holds but whose contents do not decode raises, with the frames before it already appended.
  static std::int64_t framesFromBytes(std::span<const std::uint8_t> bytes, TypeRegistry& registry,
                                      std::vector<FramePtr>& frames);

  // How a piece of a file ended, for loading a file piece by piece.
  struct Loaded {
    // Bytes taken by the whole frames at the start of the piece.
    std::size_t consumed = 0;
    // Whether what follows them is bad (too short a length, a failed checksum) rather than a
    // frame cut off by the end of the piece, which the next piece may complete.
    bool damaged = false;
  };
  // Appends to `frames` the whole frames at the start of `bytes`, which starts at offset `base`
  // of the file. Decoding errors raise as above.
  static Loaded loadFrames(std::span<const std::uint8_t> bytes, std::int64_t base, TypeRegistry& registry,
                           std::vector<FramePtr>& frames);

  // The length a frame announces in its first four bytes, which must be there.
  static std::uint32_t announcedLength(std::span<const std::uint8_t> bytes);
};

}  // namespace tessel

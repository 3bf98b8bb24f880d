#pragma once
// FrameHelper: loads box file images into a keystore, frame by frame in file order.

#include <cstddef>
#include <cstdint>
#include <span>

#include "store/box/keystore.h"
#include "store/registry/type_registry.h"

namespace tessel {

class FrameHelper {
 public:
  // Loads every frame of `bytes` into `keystore` without change notification, each frame
  // positioned at its offset in `bytes`. Returns -1 when every
  // byte belonged to a good frame, else the position of the first frame that is cut off or
  // fails its checksum (the end of the good data). A frame whose checksum holds but whose
  // contents do not decode raises, with the frames before it already loaded.
  static std::int64_t framesFromBytes(std::span<const std::uint8_t> bytes, Keystore& keystore,
                                      TypeRegistry& registry);

  // How a piece of a file ended, for loading a file piece by piece.
  struct Loaded {
    // Bytes taken by the whole frames at the start of the piece.
    std::size_t consumed = 0;
    // Whether what follows them is bad (too short a length, a failed checksum) rather than a
    // frame cut off by the end of the piece, which the next piece may complete.
    bool damaged = false;
  };
  // Loads (Keystore::load) the whole frames at the start of `bytes`, which starts at offset
  // `base` of the file. Decoding errors raise as above.
  static Loaded loadFrames(std::span<const std::uint8_t> bytes, std::int64_t base, Keystore& keystore,
                           TypeRegistry& registry);

  // The length a frame announces in its first four bytes, which must be there.
  static std::uint32_t announcedLength(std::span<const std::uint8_t> bytes);
};

}  // namespace tessel

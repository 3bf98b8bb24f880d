#pragma once
// FrameHelper: loads a whole box file image into a keystore, frame by frame in file order.

#include <cstdint>
#include <span>

#include "store/box/keystore.h"
#include "store/registry/type_registry.h"

namespace tessel {

class FrameHelper {
 public:
  // Inserts every frame of `bytes` into `keystore` without change notification, each frame
  // positioned at its offset in `bytes`. Returns -1 when every byte belonged to a good frame,
  // else the position of the first frame that is cut off or fails its checksum (the end of the
  // good data). A frame whose checksum holds but whose contents do not decode raises, with the
  // frames before it already inserted.
  static std::int64_t framesFromBytes(std::span<const std::uint8_t> bytes, Keystore& keystore,
                                      TypeRegistry& registry);
};

}  // namespace tessel

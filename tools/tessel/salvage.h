#pragma once
// Salvaging whole frames out of bytes that are not a box file from their start: the copy of a
// damaged tail that the store keeps beside a box file when it cuts one off (its name followed by
// ".damaged-" and a time). Such bytes may start inside a frame and hold damage anywhere, so the
// reader does not stop at the first bad frame as an open does: it resynchronises on the next
// byte offset where a frame's announced length and its CRC-32 agree.

#include <cstdint>
#include <span>
#include <vector>

#include "store/binary/frame.h"
#include "store/registry/type_registry.h"

namespace tessel::tool {

struct Salvaged {
  // The frames recovered, in file order, each with its offset in the bytes and its length.
  std::vector<FramePtr> frames;
  // Bytes that belong to no recovered frame: damage, the part of a frame cut at the start or the
  // end, and the frames counted in `undecodable`.
  std::int64_t bytesSkipped = 0;
  // Frames whose length and checksum agree but whose contents do not decode (a type without an
  // adapter, a key kind the format does not have): skipped whole, not fatal.
  std::int64_t undecodable = 0;
};

// Every frame of `bytes` whose length and checksum agree and whose contents decode, read at each
// offset where one starts, from the first byte on.
Salvaged salvageFrames(std::span<const std::uint8_t> bytes, TypeRegistry& registry);

}  // namespace tessel::tool

#include "store/crypto/crc32.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace tessel {

std::uint32_t Crc32::compute(const std::uint8_t* bytes, std::size_t offset, std::size_t length) noexcept {
  // zlib's crc32 is this very CRC, computed several bytes per step; it takes at most a uInt of
  // bytes per call.
  uLong crc = crc32(0L, Z_NULL, 0);
  const std::uint8_t* p = bytes + offset;
  while (length > 0) {
    const std::size_t piece = std::min<std::size_t>(length, std::numeric_limits<uInt>::max());
    crc = crc32(crc, p, static_cast<uInt>(piece));
    p += piece;
    length -= piece;
  }
  return static_cast<std::uint32_t>(crc);
}

}  // namespace tessel

/*
 * Hashes frames and renders them as text.
 */
#include "store/binary/frame.h"

namespace tessel {

// Leaves out offset, as operator== does, so equal frames hash alike wherever they lie in the file.
std::size_t Frame::hash() const noexcept {
  std::size_t seed = key.hash();
  seed ^= value.hash() + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  // An absent length hashes like 2147483647; operator== still tells the two apart.
  seed ^= (length ? *length : 0x7fffffffU) + (seed << 6) + (seed >> 2);
  return seed ^ static_cast<std::size_t>(deleted);
}

std::string Frame::toString() const {
  const std::string len = length ? std::to_string(*length) : "null";
  if (deleted) return "Frame.deleted(key: " + key.toString() + ", length: " + len + ")";
  return "Frame(key: " + key.toString() + ", value: " + value.toString() + ", length: " + len +
         ", offset: " + std::to_string(offset) + ")";
}

}  // namespace tessel

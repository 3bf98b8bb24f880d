#include "store/box/default_key_comparator.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace tessel {
namespace {

// The rank of a byte where two UTF-8 strings first differ. Lead bytes 0xF0 and above (four-byte
// sequences, surrogate pairs in UTF-16) move ahead of 0xEE and 0xEF (U+E000 to U+FFFF); every
// other byte keeps its place. After an equal prefix both differing bytes are lead bytes, or both
// continuation bytes of characters with the same lead byte, so this is the UTF-16 order.
int rank(std::uint8_t b) noexcept {
  if (b < 0xEE) return b;
  if (b < 0xF0) return b + 0x10;
  return b - 0x02;
}

int compareUtf16(const std::string& a, const std::string& b) noexcept {
  const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (ia == a.end()) return ib == b.end() ? 0 : -1;
  if (ib == b.end()) return 1;
  return rank(static_cast<std::uint8_t>(*ia)) < rank(static_cast<std::uint8_t>(*ib)) ? -1 : 1;
}

}  // namespace

int defaultKeyComparator(const Key& a, const Key& b) noexcept {
  if (a.isInt()) {
    if (!b.isInt()) return -1;
    const std::int64_t x = a.asInt();
    const std::int64_t y = b.asInt();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (b.isString()) return compareUtf16(a.asString(), b.asString());
  return 1;
}

}  // namespace tessel

#include "store/crypto/crc32.h"

#include <array>

namespace tessel {

namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;

constexpr std::array<std::uint32_t, 256> makeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1u) ? (c >> 1) ^ kPolynomial : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = makeTable();

}  // namespace

std::uint32_t Crc32::compute(const std::uint8_t* bytes, std::size_t offset, std::size_t length) noexcept {
  std::uint32_t crc = 0xFFFFFFFFu;
  const std::uint8_t* p = bytes + offset;
  const std::uint8_t* const end = p + length;
  for (; p != end; ++p) crc = kTable[(crc ^ *p) & 0xFFu] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

}  // namespace tessel

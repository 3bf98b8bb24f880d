#include "store/crypto/crc32.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>

#include "store/crypto/crc32_folding.h"

namespace tessel {
namespace {

// Below this many bytes (one frame of a typical put) the CRC is computed eight bytes per step
// from eight tables: zlib's start-up costs more than the work there, about six instructions a
// byte against three. Longer runs (a box file read at the open) go through zlib, which is faster
// over a long run.
constexpr std::size_t kShortBytes = 512;

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

// tables[0] is the one-lookup-per-byte table of the polynomial; tables[k][i] is the CRC of byte i
// followed by k zero bytes, so that eight table lookups advance the register by eight bytes.
constexpr Tables makeTables() {
  Tables tables{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    tables[0][i] = c;
  }
  for (std::size_t k = 1; k < 8; ++k) {
    for (std::size_t i = 0; i < 256; ++i) tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFFu];
  }
  return tables;
}

constexpr Tables kTables = makeTables();

// Advances the register over `length` bytes.
std::uint32_t byTables(std::uint32_t crc, const std::uint8_t* p, std::size_t length) noexcept {
  for (; length >= 8; p += 8, length -= 8) {
    // Bytes in file order, whatever the processor's order.
    const std::uint32_t low = crc ^ (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
    const std::uint32_t high = std::uint32_t{p[4]} | std::uint32_t{p[5]} << 8 | std::uint32_t{p[6]} << 16 | std::uint32_t{p[7]} << 24;
    crc = kTables[7][low & 0xFFu] ^ kTables[6][(low >> 8) & 0xFFu] ^ kTables[5][(low >> 16) & 0xFFu] ^ kTables[4][low >> 24] ^
          kTables[3][high & 0xFFu] ^ kTables[2][(high >> 8) & 0xFFu] ^ kTables[1][(high >> 16) & 0xFFu] ^ kTables[0][high >> 24];
  }
  for (; length > 0; ++p, --length) crc = kTables[0][(crc ^ *p) & 0xFFu] ^ (crc >> 8);
  return crc;
}

}  // namespace

std::uint32_t Crc32::compute(const std::uint8_t* bytes, std::size_t offset, std::size_t length) noexcept {
  const std::uint8_t* p = bytes + offset;
  // Where the processor can, the whole blocks of 16 bytes are folded and the rest (under 16
  // bytes) goes through the tables: a frame of a typical put then costs about a fifth of what
  // the tables alone take.
  if (length >= crc32_folding::kMinimumBytes && crc32_folding::available()) {
    const std::size_t folded = length & ~std::size_t{15};
    const std::uint32_t crc = crc32_folding::fold(p, folded, 0xFFFFFFFFu);
    return byTables(crc, p + folded, length - folded) ^ 0xFFFFFFFFu;
  }
  if (length < kShortBytes) return byTables(0xFFFFFFFFu, p, length) ^ 0xFFFFFFFFu;
  // zlib's crc32 is this very CRC, computed several bytes per step; it takes at most a uInt of
  // bytes per call.
  uLong crc = crc32(0L, Z_NULL, 0);
  while (length > 0) {
    const std::size_t piece = std::min<std::size_t>(length, std::numeric_limits<uInt>::max());
    crc = crc32(crc, p, static_cast<uInt>(piece));
    p += piece;
    length -= piece;
  }
  return static_cast<std::uint32_t>(crc);
}

}  // namespace tessel

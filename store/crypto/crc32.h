#pragma once
// Crc32: the CRC-32 that guards every frame of a box file (reflected polynomial 0xEDB88320,
// preset 0xFFFFFFFF, final xor 0xFFFFFFFF; the check value of "123456789" is 0xCBF43926), over
// bytes already in memory. It is the CRC-32 of zlib, which computes it over long runs (short
// ones, a frame, go through tables of its own); the test checks both against the plain
// one-table-lookup-per-byte definition.

#include <cstddef>
#include <cstdint>

namespace tessel {

class Crc32 {
 public:
  // The CRC-32 of `length` bytes of `bytes` starting at `offset`.
  static std::uint32_t compute(const std::uint8_t* bytes, std::size_t offset, std::size_t length) noexcept;
};

}  // namespace tessel

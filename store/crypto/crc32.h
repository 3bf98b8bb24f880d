#pragma once
// Crc32: the CRC-32 that guards every frame of a box file (reflected polynomial 0xEDB88320,
// preset 0xFFFFFFFF, final xor 0xFFFFFFFF; the check value of "123456789" is 0xCBF43926), over
// bytes already in memory. Where the processor has carry-less multiplication, runs of 64 bytes
// and more are folded 16 bytes a step (crc32_folding.h); elsewhere it is the CRC-32 of zlib over
// long runs, and short ones (a frame) go through tables of its own. The test checks every path
// against the plain one-table-lookup-per-byte definition.

#include <cstddef>
#include <cstdint>

namespace tessel {

class Crc32 {
 public:
  // The CRC-32 of `length` bytes of `bytes` starting at `offset`.
  static std::uint32_t compute(const std::uint8_t* bytes, std::size_t offset, std::size_t length) noexcept;
};

}  // namespace tessel

#pragma once
// The CRC-32 of Crc32 by carry-less multiplication (PCLMULQDQ): 16 bytes folded per step, about
// three instructions per 16 bytes against three per byte through tables, which is most of what
// encoding a frame of a typical put costs. Internal to Crc32, which checks `available` and falls
// back to its tables where the processor (or the compiler) has no such instruction.

#include <cstddef>
#include <cstdint>

namespace tessel::crc32_folding {

// The least a fold takes: four blocks of 16 bytes.
inline constexpr std::size_t kMinimumBytes = 64;

// Whether this processor can fold (x86-64 with PCLMULQDQ and SSE4.1).
bool available() noexcept;

// Advances the CRC register (not the final, inverted value) over `length` bytes; `length` is at
// least kMinimumBytes and a multiple of 16. Only when `available()`.
std::uint32_t fold(const std::uint8_t* p, std::size_t length, std::uint32_t crc) noexcept;

}  // namespace tessel::crc32_folding

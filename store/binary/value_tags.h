#pragma once
// The tag byte in front of every stored value. Tags 0 to 12 are built in; 16 to 18 belong to
// the built-in adapters; a program adapter with type id t is stored under 32 + t.

#include <cstddef>
#include <cstdint>

namespace tessel::tags {

inline constexpr std::uint8_t kNull = 0;
inline constexpr std::uint8_t kInt = 1;
inline constexpr std::uint8_t kDouble = 2;
inline constexpr std::uint8_t kBool = 3;
inline constexpr std::uint8_t kString = 4;
inline constexpr std::uint8_t kByteList = 5;
inline constexpr std::uint8_t kIntList = 6;
inline constexpr std::uint8_t kDoubleList = 7;
inline constexpr std::uint8_t kBoolList = 8;
inline constexpr std::uint8_t kStringList = 9;
inline constexpr std::uint8_t kList = 10;
inline constexpr std::uint8_t kMap = 11;
inline constexpr std::uint8_t kTesselList = 12;

inline constexpr std::uint8_t kDateTime = 16;
inline constexpr std::uint8_t kBigInt = 17;
inline constexpr std::uint8_t kDateTimeWithTimezone = 18;

}  // namespace tessel::tags

namespace tessel {

// How deep stored values may nest: a list or map inside a list or map, and so on, counting the
// outermost value as the first level. The reader refuses deeper values, so the writer refuses to
// store them; both stop there, long before the stack is at risk.
inline constexpr std::size_t kMaxNesting = 512;

}  // namespace tessel

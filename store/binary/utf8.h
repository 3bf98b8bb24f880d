#pragma once
// Strict UTF-8: well-formed sequences only (no overlong forms, no surrogates, nothing above
// U+10FFFF, no truncated sequences). Nothing is ever replaced: malformed text is an error,
// so a box never silently changes the strings it holds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessel::utf8 {

// The position of the first byte that does not begin a well-formed sequence, or `size` when
// all bytes are well formed.
std::size_t firstInvalid(const std::uint8_t* data, std::size_t size) noexcept;

// Raises FormatError when the bytes are not well-formed UTF-8.
void require(const std::uint8_t* data, std::size_t size);
inline void require(std::string_view text) {
  require(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The code points of well-formed text (FormatError otherwise).
std::u32string decode(std::string_view text);

// Appends the UTF-8 form of a code point below U+110000 that is not a surrogate.
void append(std::string& out, char32_t codePoint);

}  // namespace tessel::utf8

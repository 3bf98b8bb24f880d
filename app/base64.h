#pragma once
// Standard Base64 (RFC 4648: the standard alphabet with "=" padding), strict in both directions.
//
// The learning-record exchange text travels through the clipboard and may be typed by hand, so
// decoding accepts only the canonical form: a length that is a multiple of 4, padding only at the
// end, no other characters (no whitespace, no URL-safe letters) and zero bits in the unused low
// part of the last character. Anything else is rejected as a whole, which is what lets a
// malformed text change nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lirra::base64 {

std::string encode(const std::vector<std::uint8_t>& bytes);

// The bytes of a canonical text, or nothing when the text is not one.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

// The bytes of a text a user pasted: white space around it and line breaks inside it are
// ignored, since a text copied from a chat or a mail usually ends with a line break and mail
// wraps long lines; what is left must be canonical.
std::optional<std::vector<std::uint8_t>> decodePasted(std::string_view text);

}  // namespace lirra::base64

/*
 * Turns bytes into Base64 text, three bytes to four characters, and back. `decode` is the strict
 * core, and `decodePasted` only tidies the text before passing it on. Nothing is kept between
 * calls, and a rejected text yields no bytes at all, not even those of its good groups.
 */
#include "app/base64.h"

#include <array>
#include <cstddef>
#include <string>

namespace lirra::base64 {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// -1 for characters outside the alphabet.
constexpr std::array<int, 256> makeDecodeTable() {
  // Built at compile time from the encoder's alphabet, so the two directions cannot drift apart.
  // "=" is not in it and stays -1.
  std::array<int, 256> table{};
  for (int& entry : table) entry = -1;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
  return table;
}
constexpr std::array<int, 256> kDecode = makeDecodeTable();

}  // namespace

std::string encode(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += kAlphabet[(group >> 6) & 63];
    out += kAlphabet[group & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    // For the single byte 0x66 ("f") the group is 0x660000, whose top two digits are 25 and 32:
    // "Zg", then the padding.
    const std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += kAlphabet[(group >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    std::size_t padding = 0;
    // Padding is recognised in the last group only, and at most two characters of it. Any other
    // "=" is looked up like a digit and rejects the text, as in "Z===".
    if (last) padding = text[i + 3] == '=' ? (text[i + 2] == '=' ? 2 : 1) : 0;
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      int digit = 0;
      if (j < 4 - padding) {
        digit = kDecode[static_cast<unsigned char>(text[i + j])];
        if (digit < 0) return std::nullopt;
      }
      // Padded places shift in zeros, so the real bytes keep their positions. "Zh==" gives
      // 0x661000, whose low 16 bits are not zero, and is refused below.
      group = (group << 6) | static_cast<std::uint32_t>(digit);
    }
    // Bits that the padding says are unused must be zero, or two texts would give one result.
    if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0)) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(group >> 16));
    if (padding < 2) out.push_back(static_cast<std::uint8_t>(group >> 8));
    if (padding < 1) out.push_back(static_cast<std::uint8_t>(group));
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> decodePasted(std::string_view text) {
  constexpr std::string_view kWhiteSpace = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kWhiteSpace);
  // Nothing but white space counts as the empty text, which decodes to no bytes and is not a
  // failure.
  if (first == std::string_view::npos) return decode({});
  // Spaces and tabs inside the text are kept, so that `decode` rejects them.
  text = text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
  if (text.find_first_of("\r\n") == std::string_view::npos) return decode(text);
  std::string joined;
  joined.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != '\n') joined += c;
  }
  return decode(joined);
}

}  // namespace lirra::base64

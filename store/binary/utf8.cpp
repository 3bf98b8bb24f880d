/*
 * Checks and converts UTF-8 by hand, with sequenceLength deciding what is well formed beyond
 * ASCII. firstInvalid steps through the text by its answers, require turns a bad position into an
 * error, and decode calls require first so that its own loop can do without checks. append goes
 * the other way, from a code point to bytes.
 */
#include "store/binary/utf8.h"

#include "store/errors.h"

namespace tessel::utf8 {

namespace {

// The length of the well-formed sequence at p (at most `left` bytes available), or 0.
std::size_t sequenceLength(const std::uint8_t* p, std::size_t left) noexcept {
  const std::uint8_t b0 = p[0];
  if (b0 < 0x80) return 1;
  std::size_t length;
  // Later bytes keep the full range; only the second one narrows. After the lead E0, for example,
  // 9F is refused and A0 taken.
  std::uint8_t low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;   // overlong below U+0800
    if (b0 == 0xED) high = 0x9F;  // surrogates U+D800..U+DFFF
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;   // overlong below U+10000
    if (b0 == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;  // continuation byte, overlong lead C0/C1, or F5..FF
  }
  // Must come before p[1] is read, which may lie past the end.
  if (left < length) return 0;
  if (p[1] < low || p[1] > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0;
  return length;
}

}  // namespace

std::size_t firstInvalid(const std::uint8_t* data, std::size_t size) noexcept {
  std::size_t i = 0;
  while (i < size) {
    if (data[i] < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = sequenceLength(data + i, size - i);
    // The answer is where the sequence starts, not the byte at fault: the text E4 BD 41 gives 0,
    // not 2.
    if (length == 0) return i;
    i += length;
  }
  return size;
}

void require(const std::uint8_t* data, std::size_t size) {
  const std::size_t bad = firstInvalid(data, size);
  if (bad != size) throw FormatError("Malformed UTF-8 at byte " + std::to_string(bad) + " of the text.");
}

std::u32string decode(std::string_view text) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  require(data, text.size());
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::uint8_t b0 = data[i];
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    const std::size_t length = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
    // Masks off the length marker, with 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. C3 A9 gives 3,
    // then 3 * 64 + 0x29 = 0xE9.
    char32_t cp = b0 & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (data[i + k] & 0x3F);
    out.push_back(cp);
    i += length;
  }
  return out;
}

void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // U+20AC becomes E2 82 AC: the top four bits, then two groups of six.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace tessel::utf8

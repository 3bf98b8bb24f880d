#include "store/binary/utf8.h"

#include <gtest/gtest.h>

#include "store/errors.h"

namespace tessel {
namespace {

std::size_t firstInvalid(const std::string& bytes) {
  return utf8::firstInvalid(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(Utf8, AcceptsWellFormedTextAtEveryBoundary) {
  const std::string cases[] = {
      "",
      "plain ASCII",
      "\x7F",
      "\xC2\x80",              // U+0080, the first two-byte code point
      "\xDF\xBF",              // U+07FF
      "\xE0\xA0\x80",          // U+0800, the first three-byte code point
      "\xED\x9F\xBF",          // U+D7FF, just below the surrogates
      "\xEE\x80\x80",          // U+E000, just above them
      "\xEF\xBF\xBF",          // U+FFFF
      "\xF0\x90\x80\x80",      // U+10000, the first four-byte code point
      "\xF4\x8F\xBF\xBF",      // U+10FFFF, the last code point
      "caf\xC3\xA9 \xE4\xBD\xA0\xE5\xA5\xBD",
  };
  for (const auto& text : cases) EXPECT_EQ(firstInvalid(text), text.size()) << text;
}

TEST(Utf8, RejectsMalformedTextAtTheFirstBadByte) {
  const struct {
    std::string bytes;
    std::size_t at;
  } cases[] = {
      {"\x80", 0},                  // lone continuation byte
      {"ab\xBF", 2},
      {"\xC0\x80", 0},              // overlong NUL
      {"\xC1\xBF", 0},              // overlong U+007F
      {"\xE0\x9F\xBF", 0},          // overlong U+07FF
      {"\xF0\x8F\xBF\xBF", 0},      // overlong U+FFFF
      {"\xED\xA0\x80", 0},          // U+D800, a surrogate
      {"x\xED\xBF\xBF", 1},         // U+DFFF
      {"\xF4\x90\x80\x80", 0},      // U+110000
      {"\xF5\x80\x80\x80", 0},
      {"\xFF", 0},
      {"ok\xC3", 2},                // truncated two-byte sequence
      {"\xE4\xBD", 0},              // truncated three-byte sequence
      {"\xF0\x9F\x98", 0},          // truncated four-byte sequence
      {"\xC3\x41", 0},              // lead byte followed by a non-continuation
      {"\xE4\xBD\x41", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(firstInvalid(c.bytes), c.at) << testing::PrintToString(c.bytes);
    EXPECT_THROW(utf8::require(c.bytes), FormatError);
  }
}

TEST(Utf8, DecodeAndAppendAreInverse) {
  const std::u32string codePoints = {U'a', 0x7F, 0x80, 0xE9, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF};
  std::string text;
  for (char32_t cp : codePoints) utf8::append(text, cp);
  EXPECT_EQ(firstInvalid(text), text.size());
  EXPECT_EQ(utf8::decode(text), codePoints);
}

}  // namespace
}  // namespace tessel

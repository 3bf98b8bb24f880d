/*
 * Checks the key order against fixed cases and against a reference built another way. The
 * comparator works on UTF-8 bytes, so the tests compose text as code points, encode it once as
 * UTF-8 for the keys and once as UTF-16, and let the plain order of the UTF-16 strings say what
 * the answer should be.
 */
#include "store/box/default_key_comparator.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "store/binary/utf8.h"

namespace tessel {
namespace {

// The comparator promises just the sign of its result, so results are reduced to -1, 0 or 1 before
// being compared.
int sign(int v) { return (v > 0) - (v < 0); }

std::u16string utf16(const std::u32string& text) {
  std::u16string out;
  for (char32_t c : text) {
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      // For U+1F600 the offset is 0xF600: its upper bits give 0xD800 + 0x3D = 0xD83D, its low ten
      // bits 0xDC00 + 0x200 = 0xDE00.
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string utf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) utf8::append(out, c);
  return out;
}

TEST(DefaultKeyComparator, IntegersComeBeforeStringsAndInNumericOrder) {
  struct Case {
    Key a, b;
    int expected;
  } cases[] = {
      {1, 2, -1}, {2, 1, 1}, {7, 7, 0}, {4294967295LL, 0, 1}, {-5, 3, -1},
      {99, "", -1}, {"", 99, 1}, {"a", "B", 1}, {"B", "a", -1}, {"ab", "a", 1},
      {"a", "ab", -1}, {"", "", 0}, {"abc", "abc", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(defaultKeyComparator(c.a, c.b)), c.expected) << c.a.toString() << " vs " << c.b.toString();
  }
}

// The case where byte order and UTF-16 order part: a supplementary character is a surrogate
// pair (0xD800..) in UTF-16 and so sorts before U+E000..U+FFFF, while its UTF-8 lead byte is
// higher.
TEST(DefaultKeyComparator, SupplementaryCharactersSortBeforeThePrivateUseArea) {
  // The lead bytes are 0xF0, 0xEE, 0xEF and 0xED in the order declared here. The comparator ranks
  // them 0xEE, 0xFE, 0xFF and 0xED, which puts the emoji after the Hangul syllable but before the
  // other two.
  const Key emoji = utf8(U"\U0001F600");
  const Key privateUse = utf8(U"\uE000");
  const Key replacement = utf8(U"\uFFFD");
  const Key hangul = utf8(U"\uD7A3");
  EXPECT_LT(defaultKeyComparator(emoji, privateUse), 0);
  EXPECT_LT(defaultKeyComparator(emoji, replacement), 0);
  EXPECT_GT(defaultKeyComparator(replacement, emoji), 0);
  EXPECT_GT(defaultKeyComparator(emoji, hangul), 0);
  EXPECT_LT(defaultKeyComparator(hangul, emoji), 0);
}

TEST(DefaultKeyComparator, MatchesUtf16CodeUnitOrderOnRandomText) {
  // Characters from every UTF-8 length and from both sides of the surrogate range.
  const std::vector<char32_t> alphabet = {U'a', U'B', U'~', 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000,
                                          0xEFFF, 0xF000, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
  // The fixed seed repeats the same texts on each run with the same library, so a failure can be
  // reproduced.
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 4);
  auto randomText = [&] {
    std::u32string text;
    for (int n = length(rng); n > 0; --n) text += alphabet[pick(rng)];
    return text;
  };
  for (int i = 0; i < 20000; ++i) {
    std::u32string a = randomText();
    // Every third pair shares `a` as a prefix, which reaches the prefix rule and, when the added
    // text is empty, equality.
    std::u32string b = i % 3 == 0 ? a + randomText() : randomText();
    const std::u16string ua = utf16(a);
    const std::u16string ub = utf16(b);
    const int expected = ua < ub ? -1 : (ub < ua ? 1 : 0);
    ASSERT_EQ(sign(defaultKeyComparator(utf8(a), utf8(b))), expected);
    // Swapping the arguments must flip the sign, which sorting relies on.
    ASSERT_EQ(sign(defaultKeyComparator(utf8(b), utf8(a))), -expected);
  }
}

}  // namespace
}  // namespace tessel

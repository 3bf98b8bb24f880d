#include "plume/windows/graphemes.h"

#include <gtest/gtest.h>

#include "plume/windows/utf.h"

// The grapheme rules are checked against the Linux shaper's own stops through the reference
// table (dwrite_shaper_test); these cases cover what the table cannot hold.
namespace plume::windows {
namespace {

TEST(GraphemesTest, BrokenUtf8CountsByteByByte) {
  const struct {
    std::string text;
    std::vector<std::size_t> stops;
  } cases[] = {
      {"", {0}},
      {"a\xff" "b", {0, 1, 2, 3}},
      {"\xe4\xbd", {0, 1, 2}},                 // a truncated sequence
      {"\xc0\xaf", {0, 1, 2}},                 // an overlong encoding
      {"\xed\xa0\x80", {0, 1, 2, 3}},          // an encoded surrogate
      {"e\xcc\x81\xcc\x82!", {0, 5, 6}},       // two combining marks on one letter
  };
  for (const auto& c : cases) EXPECT_EQ(graphemeBoundaries(c.text), c.stops) << c.text;
}

TEST(GraphemesTest, Utf16OffsetsMapBothWays) {
  const Utf16Text u = toUtf16("a\xc3\xa9\xf0\x9f\x98\x80z");  // a, é, an emoji beyond the first plane, z
  EXPECT_EQ(u.text, std::wstring(L"a\u00e9\xd83d\xde00z"));
  EXPECT_EQ(u.utf16Of, (std::vector<std::size_t>{0, 1, 1, 2, 2, 2, 2, 4, 5}));
  EXPECT_EQ(u.utf8Of, (std::vector<std::size_t>{0, 1, 3, 3, 7, 8}));
}

}  // namespace
}  // namespace plume::windows

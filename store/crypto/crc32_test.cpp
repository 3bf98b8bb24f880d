#include "store/crypto/crc32.h"

#include <gtest/gtest.h>

#include <string>

namespace tessel {
namespace {

std::uint32_t crcOf(const std::string& text, std::size_t offset, std::size_t length) {
  return Crc32::compute(reinterpret_cast<const std::uint8_t*>(text.data()), offset, length);
}

TEST(Crc32, KnownValues) {
  const struct {
    std::string text;
    std::size_t offset, length;
    std::uint32_t expected;
  } cases[] = {
      {"123456789", 0, 9, 0xCBF43926u},
      {"", 0, 0, 0x00000000u},
      {"a", 0, 1, 0xE8B7BE43u},
      {"The quick brown fox jumps over the lazy dog", 0, 43, 0x414FA339u},
      // Only the range enters the register: the same check value from the middle of a buffer.
      {"xx123456789yy", 2, 9, 0xCBF43926u},
  };
  for (const auto& c : cases) EXPECT_EQ(crcOf(c.text, c.offset, c.length), c.expected) << c.text;
}

TEST(Crc32, EveryBitOfTheInputMatters) {
  std::string text = "frame bytes under test";
  const std::uint32_t original = crcOf(text, 0, text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      text[i] = static_cast<char>(text[i] ^ (1 << bit));
      EXPECT_NE(crcOf(text, 0, text.size()), original) << i << ":" << bit;
      text[i] = static_cast<char>(text[i] ^ (1 << bit));
    }
  }
}

}  // namespace
}  // namespace tessel

#include "store/crypto/crc32.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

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

// The definition: a 256-entry table (entry i is i run through eight reflected shift-and-xor
// steps of the polynomial), one lookup per byte.
std::uint32_t referenceCrc(const std::uint8_t* p, std::size_t length) {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[i] = c;
  }
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < length; ++i) crc = table[(crc ^ p[i]) & 0xFFu] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

TEST(Crc32, AgreesWithTheTableDefinitionAtEveryLengthAndAlignment) {
  std::mt19937 random(3);
  std::vector<std::uint8_t> bytes(5000);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  // Every length up to a few hundred bytes: each way a run splits into folded blocks of 16 and
  // a tail through the tables, around the least a fold takes (64) and the table path's limit.
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length <= 600; ++length) lengths.push_back(length);
  for (std::size_t length : {1000u, 4096u, 4993u}) lengths.push_back(length);
  for (std::size_t offset : {0u, 1u, 3u, 7u}) {
    for (std::size_t length : lengths) {
      EXPECT_EQ(Crc32::compute(bytes.data(), offset, length), referenceCrc(bytes.data() + offset, length))
          << offset << "+" << length;
    }
  }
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

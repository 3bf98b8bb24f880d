/*
 * Checks the encoder and the strict decoder against each other and against known pairs, then the
 * forms the decoder must refuse, then the extra freedom that pasted text has.
 */
#include "app/base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lirra {
namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

TEST(Base64, TheStandardVectorsEncodeAndDecode) {
  const std::vector<std::pair<std::string, std::string>> vectors = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(base64::encode(bytesOf(plain)), encoded);
    EXPECT_EQ(base64::decode(encoded), bytesOf(plain)) << encoded;
  }
  // 256 bytes are 85 full groups and one byte over, so this run covers the padded end as well as
  // every byte value.
  const std::vector<std::uint8_t> everyByte = [] {
    std::vector<std::uint8_t> all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<std::uint8_t>(b));
    return all;
  }();
  const std::string text = base64::encode(everyByte);
  EXPECT_NE(text.find('+'), std::string::npos);
  EXPECT_NE(text.find('/'), std::string::npos);
  EXPECT_EQ(base64::decode(text), everyByte);
}

// The refusals cover wrong lengths, padding that is misplaced or too long, white space, URL-safe
// letters, other foreign characters, and unused bits that are set ("Zh==", "Zm9=").
TEST(Base64, OnlyTheCanonicalFormDecodes) {
  for (const char* text : {"Zg=", "Zg", "Zm9", "Z===", "=Zg=", "Zg==Zg==", "Zm8=Zm9v", "Zm9v ", " Zm9v", "Zm9v\n",
                           "Zm-v", "Zm_v", "Zh==", "Zm9=", "Zm9v!A==", "===="}) {
    EXPECT_FALSE(base64::decode(text).has_value()) << text;
  }
}

// Line breaks may fall inside a group, since they are removed before decoding. Joining does not
// excuse padding in the middle: "sMA=\nsMA=" becomes "sMA=sMA=" and fails on the first "=". "sMB="
// fails because its B sets an unused bit.
TEST(Base64, PastedTextMayCarryWhiteSpaceAroundAndLineBreaksInside) {
  const std::vector<std::pair<std::string, std::optional<std::vector<std::uint8_t>>>> cases = {
      {"sMA=", std::vector<std::uint8_t>{0xB0, 0xC0}},
      {"sMA=\n", std::vector<std::uint8_t>{0xB0, 0xC0}},
      {" \t sMA=\r\n\r\n", std::vector<std::uint8_t>{0xB0, 0xC0}},
      {"Zm9v\r\nYmFy\n", bytesOf("foobar")},
      {"Zm\n9vYm\nFy", bytesOf("foobar")},
      {"\n \n", std::vector<std::uint8_t>{}},
      // Anything else still has to be canonical.
      {"sM A=", std::nullopt},
      {"Zm9v\tYmFy", std::nullopt},
      {"sMA=\nsMA=", std::nullopt},
      {"sMA\n", std::nullopt},
      {"sMB=\n", std::nullopt},
      {"s*A=\n", std::nullopt},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(base64::decodePasted(text), bytes) << ::testing::PrintToString(text);
}

}  // namespace
}  // namespace lirra

#include "gfx/text_block.h"

#include <gtest/gtest.h>

#include <vector>

namespace gfx {
namespace {

// The block's bytes, field by field, so that a field written at another width on either side of
// the engine boundary shows up here.
TEST(TextBlockTest, EncodesEveryFieldAtItsWidth) {
  const TextBlock block{.text = "hé",
                        .font = {.family = FontFamily::Icons, .size = 1.5f, .weight = 700, .italic = true},
                        .maxWidth = -2,
                        .maxLines = 0x0102,
                        .align = TextAlign::End};
  ByteWriter out;
  writeTextBlock(out, block);
  const std::vector<std::uint8_t> expected = {
      0x03, 0x00, 0x00, 0x00, 'h', 0xC3, 0xA9,  // text: byte count, UTF-8
      0x01,                                     // family
      0x00, 0x00, 0xC0, 0x3F,                   // size 1.5f
      0xBC, 0x02,                               // weight 700
      0x01,                                     // italic
      0x00, 0x00, 0x00, 0xC0,                   // max width -2.0f
      0x02, 0x01,                               // max lines
      0x02,                                     // align
  };
  EXPECT_EQ(out.bytes(), expected);
  ByteReader in(expected);
  EXPECT_EQ(readTextBlock(in), block);
  EXPECT_TRUE(in.atEnd());
}

TEST(TextBlockTest, RefusesUnknownEnumeratorsAndShortBytes) {
  ByteWriter out;
  writeTextBlock(out, TextBlock{.text = "x"});
  const std::vector<std::uint8_t> good = out.take();
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t value;
  };
  for (const Case& c : {Case{"family", 5, 2}, Case{"align", good.size() - 1, 3}}) {
    auto bad = good;
    bad[c.at] = c.value;
    ByteReader in(bad);
    EXPECT_THROW(readTextBlock(in), DecodeError) << c.what;
  }
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    ByteReader in(std::span(good.data(), cut));
    EXPECT_THROW(readTextBlock(in), DecodeError) << "cut at " << cut;
  }
}

}  // namespace
}  // namespace gfx

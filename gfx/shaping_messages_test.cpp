/*
 * Sends shaping calls through encoding, answerShaping() and decoding against a fake shaper, then
 * checks that damaged bytes throw. The fake computes its answers from its arguments, so the
 * expected numbers follow from the inputs.
 */
#include "gfx/shaping_messages.h"

#include <gtest/gtest.h>


namespace gfx {
namespace {

// Answers from the block's fields, so that a field lost or swapped on the way shows up.
class EchoShaper : public TextShaper {
 public:
  // For the block in the round-trip test this gives a size of 300 x 21.5, an ink width of 303 and
  // truncated set, since maxLines is 2.
  TextMetrics measure(const TextBlock& block) override {
    seen = block;
    TextMetrics metrics;
    metrics.size = {block.maxWidth, block.font.size};
    metrics.truncated = block.maxLines == 2;
    metrics.lines = {{0, 3, 1.5f, 0, 10, 20, 16}, {4, block.text.size(), 0, 20, 30, 20, 36}};
    metrics.ink = {-1.5f, 2, block.maxWidth + 3, 37};
    return metrics;
  }
  Caret caret(const TextBlock& block, std::size_t index) override {
    seen = block;
    return {static_cast<float>(index) * 2, 3, block.font.size};
  }
  std::size_t hitIndex(const TextBlock& block, Point point) override {
    seen = block;
    return static_cast<std::size_t>(point.x + point.y);
  }
  std::vector<std::size_t> cursorStops(std::string_view text) override { return {0, 2, text.size()}; }

  // The last block received. Comparing it whole also covers weight, italic and alignment, which no
  // answer reflects.
  TextBlock seen;
};

TEST(ShapingMessagesTest, EveryCallRoundTrips) {
  EchoShaper shaper;
  // Each field differs from its default, so one dropped on the way cannot pass unnoticed.
  const TextBlock block{.text = "héllo 你好",
                            .font = {.family = FontFamily::Icons, .size = 21.5f, .weight = 700, .italic = true},
                            .maxWidth = 300,
                            .maxLines = 2,
                            .align = TextAlign::Center};

  const auto metrics = decodeMetrics(answerShaping(shaper, encodeMeasure(block)));
  EXPECT_EQ(shaper.seen, block);
  EXPECT_EQ(metrics.size, (Size{300, 21.5f}));
  EXPECT_TRUE(metrics.truncated);
  EXPECT_EQ(metrics.ink, (Rect{-1.5f, 2, 303, 37}));
  ASSERT_EQ(metrics.lines.size(), 2u);
  EXPECT_EQ(metrics.lines[0].left, 1.5f);
  EXPECT_EQ(metrics.lines[1].end, block.text.size());
  EXPECT_EQ(metrics.lines[1].baseline, 36);

  // The fake doubles the index, so 7 comes back as 14.
  const auto caret = decodeCaret(answerShaping(shaper, encodeCaret(block, 7)));
  EXPECT_EQ(caret.x, 14);
  EXPECT_EQ(caret.height, 21.5f);
  EXPECT_EQ(decodeIndex(answerShaping(shaper, encodeHitIndex(block, {4, 5}))), 9u);
  // The last stop is the byte length of the text, 4 here.
  EXPECT_EQ(decodeStops(answerShaping(shaper, encodeCursorStops("abcd"))), (std::vector<std::size_t>{0, 2, 4}));
}

TEST(ShapingMessagesTest, MalformedMessagesAreRefused) {
  EchoShaper shaper;
  TextBlock block;
  block.text = "abc";
  auto request = encodeMeasure(block);
  // Cuts off the alignment, the last byte a measure request holds.
  request.pop_back();
  EXPECT_THROW(answerShaping(shaper, request), DecodeError);
  EXPECT_THROW(answerShaping(shaper, std::vector<std::uint8_t>{0x7f}), DecodeError);
  // Three bytes cannot hold the 64-bit index.
  EXPECT_THROW(decodeIndex(std::vector<std::uint8_t>{1, 2, 3}), DecodeError);
}

}  // namespace
}  // namespace gfx

#include "gfx/display_list.h"

#include <gtest/gtest.h>

namespace gfx {
namespace {

std::vector<DisplayOp> everyOperation() {
  return {
      op::Save{},
      op::Transform{.xx = 2, .yx = 0.5f, .xy = -1, .yy = 3, .x0 = 10, .y0 = -4},
      op::Clip{{1, 2, 30, 40}, 4},
      op::Fill{{0, 0, 100, 50}, 8, colors::blue},
      op::Stroke{{5, 5, 10, 10}, 2, 1.5f, colors::red},
      op::Circle{{20, 30}, 12, colors::teal},
      op::Shadow{{0, 0, 56, 56}, 28, 6, Color{0x33000000}},
      op::Gradient{{0, 0, 10, 10}, {0, 0}, {10, 0}, {{0, colors::white}, {1, colors::black}}},
      op::Text{{3, 4},
               {"Grüße 你好", {FontFamily::Text, 18, 700, true}, 200, 2, TextAlign::Center},
               {colors::white, colors::green, colors::black},
               true,
               0.25f},
      op::Text{.block = {.text = "\xee\xa1\x93", .font = {.family = FontFamily::Icons, .size = 24}}, .colors = {colors::black54}},
      op::Restore{},
  };
}

TEST(DisplayListTest, EveryOperationRoundTrips) {
  DisplayList list;
  for (const auto& op : everyOperation()) list.add(op);
  EXPECT_EQ(DisplayListReader::decode(list.bytes()), everyOperation());
}

TEST(DisplayListTest, MalformedBytesAreRejectedNotDrawn) {
  DisplayList list;
  for (const auto& op : everyOperation()) list.add(op);
  auto bytes = list.bytes();
  // Every proper prefix that cuts an operation short must fail, never decode garbage.
  std::size_t boundary = 0;
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
    std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + cut);
    bool complete = true;
    try {
      DisplayListReader::decode(prefix);
    } catch (const DecodeError&) {
      complete = false;
    }
    if (complete) ++boundary;
  }
  // Only the cuts exactly between two operations decode (the count excludes the full list).
  EXPECT_EQ(boundary, everyOperation().size() - 1);

  const std::uint8_t unknown[] = {0xEE};
  EXPECT_THROW(DisplayListReader::decode(unknown), DecodeError);
  // A string length far beyond the bytes left must fail without allocating it.
  DisplayList text;
  text.add(op::Text{.block = {.text = "x"}, .colors = {colors::black}});
  std::vector<std::uint8_t> huge(text.bytes().begin(), text.bytes().end());
  huge[9] = 0xFF, huge[10] = 0xFF, huge[11] = 0xFF, huge[12] = 0x7F;
  EXPECT_THROW(DisplayListReader::decode(huge), DecodeError);
}

}  // namespace
}  // namespace gfx

/*
 * Pins down which parts of a frame count when frames are compared and how frames print.
 */
#include "store/binary/frame.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

// Works on its own copy, so a frame handed in by name keeps its length and offset.
Frame positioned(Frame frame, std::optional<std::uint32_t> length, std::int64_t offset) {
  frame.length = length;
  frame.offset = offset;
  return frame;
}

TEST(Frame, EqualityIgnoresOnlyTheOffset) {
  const Frame base = positioned(Frame("k", 1), 20, 0);
  EXPECT_EQ(base, positioned(Frame("k", 1), 20, 400));
  EXPECT_EQ(base.hash(), positioned(Frame("k", 1), 20, 400).hash());

  // The double 1.0 must differ from the integer 1, and a missing length from a length of 20.
  const Frame different[] = {
      positioned(Frame("j", 1), 20, 0),
      positioned(Frame("k", 2), 20, 0),
      positioned(Frame("k", 1.0), 20, 0),
      positioned(Frame("k", 1), 21, 0),
      positioned(Frame("k", 1), std::nullopt, 0),
      positioned(Frame::makeDeleted("k"), 20, 0),
  };
  for (const Frame& other : different) EXPECT_NE(base, other) << other.toString();
  // A stored null is not a deletion.
  EXPECT_NE(Frame("k", nullptr), Frame::makeDeleted("k"));
}

TEST(Frame, TextForm) {
  EXPECT_EQ(Frame::makeDeleted(5).toString(), "Frame.deleted(key: 5, length: null)");
  // The offset 7 is set but does not appear: the deleted form prints only key and length.
  EXPECT_EQ(positioned(Frame::makeDeleted(5), 13, 7).toString(), "Frame.deleted(key: 5, length: 13)");
  // A frame not yet given a place prints a null length and offset -1.
  EXPECT_EQ(Frame("grade", 2).toString(), "Frame(key: grade, value: 2, length: null, offset: -1)");
  EXPECT_EQ(positioned(Frame("a", nullptr), 12, 24).toString(), "Frame(key: a, value: null, length: 12, offset: 24)");
}

}  // namespace
}  // namespace tessel

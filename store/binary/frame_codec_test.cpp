// writeFrame and readFrame: the byte layout of frames, and how a reader stops at the first frame
// that is cut off or damaged.
#include <gtest/gtest.h>

#include "store/binary/binary_reader_impl.h"
#include "store/binary/binary_writer_impl.h"
#include "store/binary/hex_for_tests.h"
#include "store/crypto/crc32.h"
#include "store/errors.h"
#include "store/registry/type_registry_impl.h"

namespace tessel {
namespace {

using testing_hex::bytes;
using testing_hex::hex;

struct LayoutCase {
  const char* what;
  Frame frame;
  const char* bytes;
};

// Tests below pick entries by index, so the order matters. The last length adds up as 4 for
// itself, 7 for the key, 9 for the tagged value and 4 for the checksum: 24, or 18 hex. Null takes
// one byte, 00, after the key, whereas a deletion has nothing there; that is how the two differ on
// disk.
const LayoutCase kLayouts[] = {
    {"deletion of integer key 5", Frame::makeDeleted(5), "0D 00 00 00 00 05 00 00 00 CB 03 98 20"},
    {"string key a set to null", Frame("a", Value()), "0C 00 00 00 01 01 61 00 92 9D 15 F7"},
    {"string key grade set to 2", Frame("grade", 2),
     "18 00 00 00 01 05 67 72 61 64 65 01 00 00 00 00 00 00 00 40 1C 7A 0C D9"},
};

TEST(FrameCodec, WriteFrameLaysOutLengthKeyValueAndChecksum) {
  TypeRegistryImpl registry;
  for (const auto& c : kLayouts) {
    BinaryWriterImpl writer(registry);
    const std::uint32_t length = writer.writeFrame(c.frame);
    EXPECT_EQ(hex(writer.toBytes()), c.bytes) << c.what;
    // The returned length is the whole frame's size, including the length field and checksum.
    EXPECT_EQ(length, writer.toBytes().size()) << c.what;
  }
}

TEST(FrameCodec, ReadFrameGivesBackTheFrameWithLengthAndPosition) {
  TypeRegistryImpl registry;
  for (const auto& c : kLayouts) {
    const Bytes data = bytes(c.bytes);
    BinaryReaderImpl reader(data.data(), data.size(), registry);
    const FramePtr frame = reader.readFrame(1000);
    ASSERT_NE(frame, nullptr) << c.what;
    // The layout's frame has no length yet, and operator== compares lengths, so the copy needs
    // one. The offset is not compared, hence its own check below.
    Frame expected = c.frame;
    expected.length = static_cast<std::uint32_t>(data.size());
    EXPECT_EQ(*frame, expected) << c.what;
    EXPECT_EQ(frame->deleted, c.frame.deleted) << c.what;
    EXPECT_EQ(frame->offset, 1000) << c.what;
    EXPECT_EQ(reader.usedBytes(), data.size()) << c.what;
  }
}

// Seals hand-made frame contents (key and value bytes) with a correct length and checksum.
Bytes sealed(const Bytes& body) {
  // Four bytes for the length itself and four for the checksum.
  const auto length = static_cast<std::uint32_t>(body.size() + 8);
  Bytes frame;
  frame.reserve(length);
  for (int i = 0; i < 4; ++i) frame.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
  for (std::uint8_t b : body) frame.push_back(b);
  // Covers the length as well as the body, just as writeFrame does.
  const std::uint32_t crc = Crc32::compute(frame.data(), 0, frame.size());
  for (int i = 0; i < 4; ++i) frame.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  return frame;
}

// Damage gives a null frame, not an error. With fewer than four bytes nothing is consumed;
// otherwise the reader stays just past the length. Lengths 7 and 0 are impossible, since length
// and checksum alone take 8 bytes.
TEST(FrameCodec, IncompleteOrDamagedFramesYieldNothing) {
  const Bytes good = bytes(kLayouts[2].bytes);
  Bytes flipped = good;
  // Index 12 is the first payload byte of the value: 4 length bytes, 7 key bytes and the tag come
  // before it.
  flipped[12] ^= 0x10;
  Bytes badChecksum = good;
  badChecksum.back() ^= 0x01;
  const struct {
    const char* what;
    Bytes data;
    std::size_t offsetAfter;
  } cases[] = {
      {"empty", {}, 0},
      {"three bytes", bytes("18 00 00"), 0},
      {"length 7", bytes("07 00 00 00 00 05 00 00 00 00 00"), 4},
      {"length 0", bytes("00 00 00 00 00"), 4},
      {"length beyond the buffer", Bytes(good.begin(), good.end() - 1), 4},
      {"huge length", bytes("FF FF FF FF 00 05 00 00 00 00 00 00 00"), 4},
      {"a flipped value bit", flipped, 4},
      {"a flipped checksum bit", badChecksum, 4},
  };
  TypeRegistryImpl registry;
  for (const auto& c : cases) {
    BinaryReaderImpl reader(c.data.data(), c.data.size(), registry);
    EXPECT_EQ(reader.readFrame(0), nullptr) << c.what;
    EXPECT_EQ(reader.usedBytes(), c.offsetAfter) << c.what;
  }
}

TEST(FrameCodec, ValueEndingBeforeTheFrameSkipsTheRest) {
  // Key 1, the value true, then two stray bytes inside the checksummed frame; a second frame.
  Bytes data = sealed(bytes("00 01 00 00 00 03 01 AA BB"));
  const Bytes second = bytes(kLayouts[0].bytes);
  data.insert(data.end(), second.begin(), second.end());
  TypeRegistryImpl registry;
  BinaryReaderImpl reader(data.data(), data.size(), registry);
  const FramePtr first = reader.readFrame(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->value, Value(true));
  // The body has 9 bytes, plus 8 makes 17. The value ends at byte 11, so the reader must skip the
  // stray bytes and the checksum to find the second frame.
  EXPECT_EQ(*first->length, 17u);
  const FramePtr next = reader.readFrame(17);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->key, Key(5));
  EXPECT_TRUE(next->deleted);
}

// Here the checksum matches, so the contents were stored this way and the reader raises where
// damage would give null. The cut-off integer key has two of its four bytes; the checksum behind
// it could supply the rest if reading were not limited to the body.
TEST(FrameCodec, IntactFramesThatDoNotDecodeRaise) {
  const struct {
    const char* what;
    Bytes body;
    std::string error;
  } cases[] = {
      {"key kind 2", bytes("02 05 00 00 00"), "TesselError: Unsupported key type. Frame might be corrupted."},
      {"key longer than the frame", bytes("01 09 61 62"), "RangeError: Not enough bytes available."},
      {"integer key cut off", bytes("00 05 00"), "RangeError: Not enough bytes available."},
      // The value may not read into the checksum: the limit stops it at the frame's end.
      {"value longer than the frame", bytes("00 05 00 00 00 02 00 00"), "RangeError: Not enough bytes available."},
      {"unknown tag", bytes("00 05 00 00 00 1F"),
       "TesselError: Cannot read, unknown typeId: 31. Did you forget to register an adapter?"},
      {"malformed UTF-8 key", bytes("01 01 FF"), "FormatError"},
  };
  TypeRegistryImpl registry;
  for (const auto& c : cases) {
    const Bytes data = sealed(c.body);
    BinaryReaderImpl reader(data.data(), data.size(), registry);
    std::string error = "(no error)";
    try {
      reader.readFrame(0);
    } catch (const TesselError& e) {
      error = "TesselError: " + e.message();
    } catch (const RangeError& e) {
      error = std::string("RangeError: ") + e.what();
    } catch (const FormatError&) {
      // Only the type is compared for this error, not its message.
      error = "FormatError";
    }
    EXPECT_EQ(error, c.error) << c.what;
  }
}

// Covers the edges of the key range: 0, 4294967295, the empty string and 255 bytes. The 70000-byte
// value outgrows the first buffer in the middle of a frame, after room for the length was set
// aside, so the length must still land at the frame's start.
TEST(FrameCodec, FramesOfEveryKindRoundTripBackToBack) {
  const Frame frames[] = {
      Frame(0, Value::list({1, "x", nullptr})),
      Frame::makeDeleted("gone"),
      Frame(4294967295LL, Value::map(ValueMap{{"k", Value::bytes({1, 2})}})),
      Frame("", Value::doubleList({0.5})),
      Frame(std::string(255, 'z'), Value(std::string(70000, 'v'))),
  };
  TypeRegistryImpl registry;
  BinaryWriterImpl writer(registry);
  std::vector<std::uint32_t> lengths;
  for (const auto& f : frames) lengths.push_back(writer.writeFrame(f));
  // Both calls see the same buffer because nothing is written between them.
  const Bytes data(writer.toBytes().begin(), writer.toBytes().end());

  BinaryReaderImpl reader(data.data(), data.size(), registry);
  std::int64_t position = 0;
  for (std::size_t i = 0; i < std::size(frames); ++i) {
    const FramePtr read = reader.readFrame(position);
    ASSERT_NE(read, nullptr) << i;
    Frame expected = frames[i];
    expected.length = lengths[i];
    EXPECT_EQ(*read, expected) << i;
    EXPECT_EQ(read->offset, position);
    // Frames lie back to back, so each one starts at the sum of the lengths before it.
    position += lengths[i];
  }
  EXPECT_EQ(reader.availableBytes(), 0u);
  // A clean end of data also gives null, the same answer as a cut-off frame.
  EXPECT_EQ(reader.readFrame(position), nullptr);
}

}  // namespace
}  // namespace tessel

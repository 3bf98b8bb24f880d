/*
 * Builds box file images with the real writer, damages some of them, and checks what decoding puts
 * in a keystore and where it stops. The fixture's image() records the offset of each frame in
 * starts, from which the tests take their expected positions. Loading goes through loadInto, so
 * the keystore is filled even when decoding raises.
 */
#include "store/binary/frame_helper.h"

#include <gtest/gtest.h>

#include "store/binary/binary_writer_impl.h"
#include "store/binary/hex_for_tests.h"
#include "store/box/keystore.h"
#include "store/crypto/crc32.h"
#include "store/errors.h"
#include "store/registry/type_registry_impl.h"

namespace tessel {
namespace {

class FrameHelperTest : public ::testing::Test {
 protected:
  // The image of a box file holding these frames; remembers where each begins.
  Bytes image(std::initializer_list<Frame> frames) {
    BinaryWriterImpl writer(registry);
    starts.clear();
    for (const Frame& f : frames) {
      // The size before the frame is written is its offset, so the first start is 0.
      starts.push_back(static_cast<std::int64_t>(writer.toBytes().size()));
      writer.writeFrame(f);
    }
    return Bytes(writer.toBytes().begin(), writer.toBytes().end());
  }
  std::int64_t load(const Bytes& bytes) { return loadInto(keystore, bytes); }
  // Decodes into `target` as the backend does: every frame decoded goes in, also those before a
  // frame that raises.
  std::int64_t loadInto(Keystore& target, const Bytes& bytes) {
    std::vector<FramePtr> frames;
    struct Fill {
      Keystore& target;
      std::vector<FramePtr>& frames;
      // Runs on a normal return and while an exception unwinds alike; being declared after frames,
      // fill is destroyed first and still finds them.
      ~Fill() {
        for (const FramePtr& frame : frames) target.load(frame);
      }
    } fill{target, frames};
    return FrameHelper::framesFromBytes(bytes, registry, frames);
  }

  TypeRegistryImpl registry;
  Keystore keystore;
  std::vector<std::int64_t> starts;
};

TEST_F(FrameHelperTest, EmptyImageIsAllGood) {
  EXPECT_EQ(load({}), -1);
  EXPECT_EQ(keystore.length(), 0u);
}

TEST_F(FrameHelperTest, LaterFramesOfAKeyWinAndPositionsAreFilePositions) {
  const Bytes bytes = image({Frame(1, "one"), Frame("k", 2.5), Frame(1, "uno"), Frame::makeDeleted("k"), Frame(2, nullptr)});
  EXPECT_EQ(load(bytes), -1);
  ASSERT_EQ(keystore.length(), 2u);
  const FramePtr& one = *keystore.get(1);
  EXPECT_EQ(one->value, Value("uno"));
  EXPECT_EQ(one->offset, starts[2]);
  EXPECT_EQ(*one->length, starts[3] - starts[2]);
  EXPECT_FALSE(keystore.containsKey("k"));
  EXPECT_EQ((*keystore.get(2))->value, Value());  // a stored null is a value, not a deletion
  // Key 1 was overwritten once and k deleted once; the deletion frame itself adds nothing more,
  // though only two of the five frames are live.
  EXPECT_EQ(keystore.deletedEntries(), 2u);
}

TEST_F(FrameHelperTest, StopsAtTheFirstFrameThatIsNotGood) {
  const Bytes two = image({Frame(1, "first"), Frame(2, "second")});
  // Taken now because the next call to image() clears starts.
  const std::int64_t secondStart = starts[1];

  Bytes stray = image({Frame(1, "first")});
  const auto firstLength = static_cast<std::int64_t>(stray.size());
  stray.insert(stray.end(), {0xAA, 0xBB, 0xCC});

  Bytes flipped = two;
  // Byte 7 lies beyond the four-byte length field, so the frame still announces its right length
  // and the checksum has to give it away.
  flipped[static_cast<std::size_t>(secondStart) + 7] ^= 0x04;

  const struct {
    const char* what;
    Bytes bytes;
    std::int64_t result;
  } cases[] = {
      {"three stray bytes after a good frame", stray, firstLength},
      {"one bit flipped in the second frame", flipped, secondStart},
      {"cut in the middle of the second frame", Bytes(two.begin(), two.end() - 3), secondStart},
      {"cut inside the second frame's length field", Bytes(two.begin(), two.begin() + secondStart + 2), secondStart},
  };
  for (const auto& c : cases) {
    // A new keystore for each case, so that key 1 cannot be left over from the case before.
    Keystore fresh;
    EXPECT_EQ(loadInto(fresh, c.bytes), c.result) << c.what;
    EXPECT_EQ(fresh.length(), 1u) << c.what;
    EXPECT_TRUE(fresh.containsKey(1)) << c.what;
  }
}

TEST_F(FrameHelperTest, IntactFrameThatDoesNotDecodeFailsAfterInsertingTheOnesBefore) {
  Bytes bytes = image({Frame(1, "kept")});
  // Length 13, key kind 2, then a correct checksum.
  Bytes bad = testing_hex::bytes("0D 00 00 00 02 05 00 00 00");
  // The checksum covers the length field too: nine bytes here and four of checksum make the
  // announced 13 (0D).
  const std::uint32_t crc = Crc32::compute(bad.data(), 0, bad.size());
  // Low byte first, the order in which announcedLength reads the length field.
  for (int i = 0; i < 4; ++i) bad.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  bytes.insert(bytes.end(), bad.begin(), bad.end());
  try {
    load(bytes);
    FAIL() << "no error";
  } catch (const TesselError& e) {
    EXPECT_EQ(e.message(), "Unsupported key type. Frame might be corrupted.");
  }
  EXPECT_TRUE(keystore.containsKey(1));
}

}  // namespace
}  // namespace tessel

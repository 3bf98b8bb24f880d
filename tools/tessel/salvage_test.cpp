/*
 * Exercises frame salvage at two levels: salvageFrames on byte strings held in memory, and the
 * salvage command run through tessel() on files in a scratch directory. The fixture encodes three
 * sample frames with the real writer, and the tests cut, flip and join those bytes to imitate
 * damage. Expected offsets and skip counts are therefore worked out from the encoded sizes instead
 * of being written as fixed numbers.
 */
#include "tools/tessel/salvage.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "store/adapters/builtin_adapters.h"
#include "store/binary/binary_writer_impl.h"
#include "store/crypto/crc32.h"
#include "store/io/file.h"
#include "store/io/test_directory.h"
#include "tools/tessel/run_tessel_for_test.h"
#include "store/registry/type_registry_impl.h"
#include "tools/tessel/commands.h"

namespace tessel::tool {
namespace {

class Salvage : public ::testing::Test {
 protected:
  // The body runs after the member initialisers, so the three sample frames are encoded before the
  // adapters are registered. They hold only plain integer and string values.
  Salvage() { registerBuiltinAdapters(registry); }

  Bytes encode(const Frame& frame) {
    BinaryWriterImpl writer(registry);
    writer.writeFrame(frame);
    const auto bytes = writer.toBytes();
    return Bytes(bytes.begin(), bytes.end());
  }

  // A frame whose length and checksum agree but whose key kind (2) the format does not have.
  static Bytes undecodable() {
    // The length is little-endian and counts the whole frame: 4 length bytes, 5 body bytes and 4
    // checksum bytes make 13. The checksum covers the 9 bytes before it and is appended low byte
    // first.
    Bytes bytes = {13, 0, 0, 0, 2, 5, 0, 0, 0};
    const std::uint32_t crc = Crc32::compute(bytes.data(), 0, bytes.size());
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    return bytes;
  }

  static Bytes join(std::vector<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }

  // Must stay declared above the sample frames, because their initialisers call encode(), which
  // uses the registry.
  TypeRegistryImpl registry;
  const Bytes one = encode(Frame(1, "one"));
  const Bytes grade = encode(Frame("grade", 2));
  const Bytes gone = encode(Frame::makeDeleted(3));
};

TEST_F(Salvage, ReadsTheWholeFramesAroundDamage) {
  Bytes damagedGrade = grade;
  // Index 7 lies past the four length bytes, so the length still reads correctly and the flipped
  // bit shows up only in the checksum.
  damagedGrade[7] ^= 0x10;
  const auto size = [](const Bytes& b) { return static_cast<std::int64_t>(b.size()); };
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<Frame> frames;  // recovered, in order
    std::vector<std::int64_t> offsets;
    std::int64_t skipped;
    std::int64_t undecodable;
  };
  // Skipped bytes are whatever lies outside the recovered frames. With the first 5 bytes of `one`
  // cut off, its remaining size(one) - 5 bytes are skipped and `grade` is found at exactly that
  // offset. The undecodable frame counts in both totals: 13 bytes skipped and 1 undecodable.
  const Case cases[] = {
      {"empty", {}, {}, {}, 0, 0},
      {"starts mid-frame", join({Bytes(one.begin() + 5, one.end()), grade, gone}), {Frame("grade", 2), Frame::makeDeleted(3)},
       {size(one) - 5, size(one) - 5 + size(grade)}, size(one) - 5, 0},
      {"a damaged frame between two good ones", join({one, damagedGrade, gone}), {Frame(1, "one"), Frame::makeDeleted(3)},
       {0, size(one) + size(grade)}, size(grade), 0},
      {"a frame that passes its checksum and does not decode", join({one, undecodable(), gone}),
       {Frame(1, "one"), Frame::makeDeleted(3)}, {0, size(one) + 13}, 13, 1},
      {"cut short at the end", join({one, Bytes(grade.begin(), grade.end() - 1)}), {Frame(1, "one")}, {0}, size(grade) - 1, 0},
      {"fewer bytes than a frame", Bytes{1, 2, 3}, {}, {}, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Salvaged salvaged = salvageFrames(c.bytes, registry);
    // Asserted rather than expected, since the loop below indexes the recovered frames by the
    // expected count.
    ASSERT_EQ(salvaged.frames.size(), c.frames.size());
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      EXPECT_EQ(salvaged.frames[i]->key, c.frames[i].key) << i;
      EXPECT_EQ(salvaged.frames[i]->value, c.frames[i].value) << i;
      EXPECT_EQ(salvaged.frames[i]->deleted, c.frames[i].deleted) << i;
      EXPECT_EQ(salvaged.frames[i]->offset, c.offsets[i]) << i;
    }
    EXPECT_EQ(salvaged.bytesSkipped, c.skipped);
    EXPECT_EQ(salvaged.undecodable, c.undecodable);
  }
}

TEST_F(Salvage, TheCommandPrintsTheFramesAndImportsThemOnlyWithInto) {
  io::TestDirectory dir;
  const std::string kept = dir.file("grades.tessel.damaged-20261218T122530Z");
  // The whole copy of key 1 here is "uno"; the leading `one` has lost 3 bytes and must not come
  // back.
  const Bytes bytes = join({Bytes(one.begin() + 3, one.end()), grade, undecodable(), encode(Frame(1, "uno")), gone});
  {
    io::File f = io::File::open(kept, io::File::Mode::WriteTruncate);
    f.writeAll(bytes.data(), bytes.size());
    f.close();
  }
  const std::int64_t at = static_cast<std::int64_t>(one.size()) - 3;
  const std::int64_t uno = at + static_cast<std::int64_t>(grade.size()) + 13;
  // "uno" is as long as "one", so size(one) also gives the size of that frame.
  const std::int64_t del = uno + static_cast<std::int64_t>(one.size());
  const Result read = tessel({"salvage", kept});
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out, "{\"offset\":" + std::to_string(at) + ",\"key\":\"grade\",\"value\":2}\n" +
                          "{\"offset\":" + std::to_string(uno) + ",\"key\":1,\"value\":\"uno\"}\n" +
                          "{\"offset\":" + std::to_string(del) + ",\"key\":3,\"deleted\":true}\n");
  // The skipped total joins the cut frame at the front (`at` bytes) and the 13 bytes of the
  // undecodable frame.
  EXPECT_EQ(read.err, "frames recovered: 3\nbytes skipped: " + std::to_string(at + 13) + " of " +
                          std::to_string(bytes.size()) +
                          "\nframes skipped that pass their checksum but do not decode: 1\n");
  EXPECT_FALSE(io::exists(dir.file("grades.tessel"))) << "nothing is written without --into";

  // The box starts with keys 1 and 3, so the import has to replace "old" with "uno" and apply the
  // recovered deletion of key 3. The dump then lists only key 1 and "grade".
  ASSERT_EQ(tessel({"put", dir.path(), "grades", "1", "\"old\""}).status, 0);
  ASSERT_EQ(tessel({"put", dir.path(), "grades", "3", "true"}).status, 0);
  const Result imported = tessel({"salvage", kept, "--into", dir.file("grades.tessel")});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.err.find("imported 3 frames into " + dir.file("grades.tessel")), std::string::npos) << imported.err;
  EXPECT_EQ(tessel({"dump", dir.file("grades.tessel")}).out, "{\"key\":1,\"value\":\"uno\"}\n{\"key\":\"grade\",\"value\":2}\n");
}

TEST_F(Salvage, TheCommandRefusesWhatIsNotABoxFileAndBadUsage) {
  io::TestDirectory dir;
  const std::string kept = dir.file("kept");
  // Creates an empty file, so the refusals below that name it come from the arguments and not from
  // a missing input.
  io::File::open(kept, io::File::Mode::WriteTruncate).close();
  EXPECT_EQ(tessel({"salvage"}).status, 2);
  EXPECT_EQ(tessel({"salvage", kept, "--into"}).status, 2);
  const Result upper = tessel({"salvage", kept, "--into", dir.file("Grades.tessel")});
  EXPECT_EQ(upper.status, 2);
  EXPECT_NE(upper.err.find("a box name in lower case followed by .tessel"), std::string::npos) << upper.err;
  EXPECT_EQ(tessel({"salvage", kept, "--into", dir.file("grades.txt")}).status, 2);
  EXPECT_EQ(tessel({"salvage", dir.file("missing")}).status, 2);
  const Result empty = tessel({"salvage", kept});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "");
  // With a count of zero, the line about undecodable frames is left out altogether.
  EXPECT_EQ(empty.err, "frames recovered: 0\nbytes skipped: 0 of 0\n");
}

}  // namespace
}  // namespace tessel::tool

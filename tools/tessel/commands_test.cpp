/*
 * Runs the tool's commands in-process and checks their exit status, the text on each stream and
 * the bytes left on disk. A test builds a box with put, or writes raw bytes where it needs a file
 * that put would not leave, and then looks at it through dump, stats and verify. State passes from
 * one command to the next through the files in the fixture's directory, so set-up steps use ASSERT
 * to stop before later checks read a box that was not built.
 */
#include "tools/tessel/commands.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "store/crypto/crc32.h"
#include "store/io/file.h"
#include "store/io/test_directory.h"
#include "tools/tessel/run_tessel_for_test.h"

namespace tessel::tool {
namespace {

// GoogleTest makes a new fixture object for each test, so a test has to put whatever entries it
// reads.
class TesselTool : public ::testing::Test {
 protected:
  std::string boxFile() const { return dir.file("grades.tessel"); }
  io::TestDirectory dir;
};

TEST_F(TesselTool, PutThenDumpRoundTripsEveryKindInKeyOrder) {
  // Keys in the order dump gives them: integers first, then strings.
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"0", "null"},
      {"1", "false"},
      {"2", "9007199254740992"},
      {"3", "-0.5"},
      {"4", "{\"$double\":\"NaN\"}"},
      {"5", "\"line\\nbreak \xC3\xA9\""},
      {"6", "{\"$bytes\":\"deadbeef\"}"},
      {"7", "{\"$ints\":[1,-2]}"},
      {"8", "{\"$doubles\":[0.25]}"},
      {"9", "{\"$bools\":[]}"},
      {"10", "{\"$strings\":[\"x\"]}"},
      {"11", "[1,2.0,\"three\",[]]"},
      {"12", "{\"$map\":[[\"a\",{\"$ints\":[1]}],[1,null]]}"},
      {"13", "{\"$list\":{\"box\":\"other\",\"keys\":[3,\"b\"]}}"},
      {"14", "{\"$datetime\":1000,\"utc\":true}"},
      {"15", "{\"$datetimeNoTz\":-1}"},
      {"16", "{\"$bigint\":\"-123\"}"},
      {"4294967295", "{\"$sentence\":{\"id\":42,\"name\":\"Hola\",\"value\":\"Hello\",\"level\":1,\"pronounce\":\"o-la\"}}"},
      {"\"grade\"", "2"},
  };
  // The order expected back is numeric, not textual: key 10 comes after 9, and the string key
  // comes after 4294967295, the largest unsigned 32-bit value.
  for (const auto& [key, value] : entries) {
    // The box is named "Grades" here, yet the checks below look for grades.tessel and grades.lock,
    // so the test also pins the lower-case file name.
    const Result put = tessel({"put", dir.path(), "Grades", key, value});
    ASSERT_EQ(put.status, 0) << key << " " << value << ": " << put.err;
  }
  const Result dump = tessel({"dump", boxFile()});
  ASSERT_EQ(dump.status, 0) << dump.err;
  std::string expected;
  // The texts given to put are pasted in unchanged, so a value has to come back byte for byte;
  // each one in the table must therefore be in the form dump writes (2.0, not 2.00).
  for (const auto& [key, value] : entries) expected += "{\"key\":" + key + ",\"value\":" + value + "}\n";
  EXPECT_EQ(dump.out, expected);
  EXPECT_FALSE(io::exists(dir.file("grades.lock"))) << "the store released the box";
}

TEST_F(TesselTool, DeleteCompactAndStats) {
  // Four puts to one key append four frames, of which the last, holding 3, stays live.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(tessel({"put", dir.path(), "grades", "1", std::to_string(i)}).status, 0);
  ASSERT_EQ(tessel({"put", dir.path(), "grades", "\"k\"", "true"}).status, 0);
  ASSERT_EQ(tessel({"delete", dir.path(), "grades", "\"k\""}).status, 0);
  const Result before = tessel({"stats", boxFile()});
  EXPECT_EQ(before.status, 0);
  // Six frames are four puts of key 1, one put of "k" and one delete. One is live; the dead five
  // are the three overwritten values, the put of "k" and the delete frame itself.
  EXPECT_EQ(before.out, "frames: 6\nlive keys: 1\ndead frames: 5\nbytes: " +
                            std::to_string(io::readWholeFile(boxFile()).size()) + "\n");
  ASSERT_EQ(tessel({"compact", dir.path(), "grades"}).status, 0);
  // An integer key's frame has a 4-byte length, a 5-byte key and a 4-byte checksum, so 22 bytes
  // leave 9 for the value.
  EXPECT_EQ(tessel({"stats", boxFile()}).out, "frames: 1\nlive keys: 1\ndead frames: 0\nbytes: 22\n");
  EXPECT_EQ(tessel({"dump", boxFile()}).out, "{\"key\":1,\"value\":3}\n");
  EXPECT_EQ(tessel({"verify", boxFile()}).out, "ok\n");
}

TEST_F(TesselTool, ADamagedTailIsReportedAndNeverRepaired) {
  ASSERT_EQ(tessel({"put", dir.path(), "grades", "1", "\"one\""}).status, 0);
  ASSERT_EQ(tessel({"put", dir.path(), "grades", "2", "\"two\""}).status, 0);
  Bytes bytes = io::readWholeFile(boxFile());
  // The frame's length is stored low byte first and counts the whole frame. This one is shorter
  // than 256 bytes, so its first byte alone gives the offset of the second frame.
  const std::size_t firstFrame = bytes[0];
  // Cuts into the second frame's checksum and leaves the first frame whole, so the damage must be
  // reported at the second frame's start.
  bytes.resize(bytes.size() - 2);
  {
    io::File f = io::File::open(boxFile(), io::File::Mode::WriteTruncate);
    f.writeAll(bytes.data(), bytes.size());
    f.close();
  }
  const std::string tail = "damaged tail at offset " + std::to_string(firstFrame) + "\n";
  const Result verify = tessel({"verify", boxFile()});
  EXPECT_EQ(verify.status, 1);
  EXPECT_EQ(verify.out, tail);
  // Only JSON lines on standard output, so that it can be piped into a JSON tool.
  const Result dump = tessel({"dump", boxFile()});
  EXPECT_EQ(dump.status, 1);
  EXPECT_EQ(dump.out, "{\"key\":1,\"value\":\"one\"}\n");
  EXPECT_EQ(dump.err, tail);
  // Damage shows in the status of stats too, not just in that of dump and verify.
  EXPECT_EQ(tessel({"stats", boxFile()}).status, 1);
  EXPECT_EQ(io::readWholeFile(boxFile()), bytes) << "inspecting wrote to the file";
}

TEST_F(TesselTool, ErrorsExitWithTwoAndAClearMessage) {
  ASSERT_EQ(tessel({"put", dir.path(), "grades", "1", "1"}).status, 0);
  // A frame whose checksum holds but whose value has a tag nothing reads.
  Bytes undecodable = {14, 0, 0, 0, 0, 1, 0, 0, 0, 0xE0};
  // The checksum covers all ten bytes, length field included. Appended low byte first, it brings
  // the frame to the 14 bytes that its first byte announces.
  const std::uint32_t crc = Crc32::compute(undecodable.data(), 0, undecodable.size());
  for (int i = 0; i < 4; ++i) undecodable.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  {
    io::File f = io::File::open(dir.file("bad.tessel"), io::File::Mode::WriteTruncate);
    f.writeAll(undecodable.data(), undecodable.size());
    f.close();
  }
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{}, "usage"},
      {{"frobnicate"}, "unknown command"},
      {{"dump"}, "usage: tessel dump FILE"},
      {{"put", dir.path(), "grades", "1"}, "usage: tessel put"},
      {{"dump", dir.file("missing.tessel")}, "missing.tessel"},
      {{"put", dir.path(), "grades", "1.5", "1"}, "key"},
      {{"put", dir.path(), "grades", "1", "{\"$what\":1}"}, "$what"},
      {{"put", dir.path(), "grades", "1", "[1,"}, "invalid JSON"},
  };
  for (const Case& c : cases) {
    const Result r = tessel(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    // Matches a fragment only, so the wording around it can change without breaking the test.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // Status 2 rather than 1: the checksum holds, so this must not be taken for a damaged tail.
  const Result bad = tessel({"dump", dir.file("bad.tessel")});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("TesselError"), std::string::npos) << bad.err;
}

TEST_F(TesselTool, ChangesFailWhileTheBoxIsHeldAndInspectionStillWorks) {
  ASSERT_EQ(tessel({"put", dir.path(), "grades", "1", "1"}).status, 0);
  // The test's own process holds the lock, so the tool must be refused even when the holder is not
  // really another process.
  io::FileLock held = io::FileLock::acquire(dir.file("grades.lock"));
  // The holder is compacting: its compaction file is its own, and a change refused for the lock
  // must not have touched it.
  const Bytes compacting = {1, 2, 3};
  {
    io::File f = io::File::open(dir.file("grades.tesselc"), io::File::Mode::WriteTruncate);
    f.writeAll(compacting.data(), compacting.size());
    f.close();
  }
  // Each command that changes a box is tried, compact included, since it is the one with most
  // reason to touch the compaction file.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"put", dir.path(), "grades", "2", "2"},
                                               std::vector<std::string>{"delete", dir.path(), "grades", "1"},
                                               std::vector<std::string>{"compact", dir.path(), "grades"}}) {
    const Result r = tessel(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("in use by another process"), std::string::npos) << r.err;
  }
  EXPECT_EQ(io::readWholeFile(dir.file("grades.tesselc")), compacting);
  EXPECT_EQ(tessel({"dump", boxFile()}).out, "{\"key\":1,\"value\":1}\n");
  held.releaseAndRemove();
  // The put refused above now succeeds, which shows that the lock alone was in its way.
  EXPECT_EQ(tessel({"put", dir.path(), "grades", "2", "2"}).status, 0);
}

TEST_F(TesselTool, HelpDescribesEveryCommand) {
  const Result help = tessel({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* word : {"dump FILE", "verify FILE", "stats FILE", "put DIR NAME KEY VALUE", "delete DIR NAME KEY",
                           "compact DIR NAME", "$sentence", "Exit status"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace tessel::tool

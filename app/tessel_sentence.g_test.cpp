/*
 * Checks the sentence adapter through the real binary writer, reader and type registry, with
 * records spelled out as hex text. The fixture registers one adapter; encoded and decoded then
 * carry a record to hex and back through that registry. Expected bytes are joined from small
 * tagged pieces, so a malformed record differs from a good one in a visible piece. The last tests
 * cover registration and adapter equality.
 */
#include "app/tessel_sentence.g.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "store/binary/binary_reader_impl.h"
#include "store/binary/binary_writer_impl.h"
#include "store/binary/hex_for_tests.h"
#include "store/errors.h"
#include "store/registry/type_registry_impl.h"

namespace lirra {
namespace {

using tessel::Bytes;
using tessel::Value;
using tessel::testing_hex::bytes;
using tessel::testing_hex::hex;

// Tagged values as they appear inside a record.
constexpr const char* kInt7 = "01 00 00 00 00 00 00 1C 40";
// The real in the malformed cases has these same eight bytes after tag 02, so the leading tag
// alone tells an integer from a real.
constexpr const char* kInt1 = "01 00 00 00 00 00 00 F0 3F";
// After the tag 04 come four length bytes, lowest first, then the text: length 1 and 61 for "a".
// The empty string is the same with length 0 and nothing after it.
constexpr const char* kStringA = "04 01 00 00 00 61";
constexpr const char* kStringB = "04 01 00 00 00 62";
constexpr const char* kEmptyString = "04 00 00 00 00";

// Puts a space between parts but none in front, so "20 05" and "00" give "20 05 00", the form
// compared with the output of hex.
std::string join(std::initializer_list<std::string> parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : " ") + p;
  return out;
}

class SentenceModelAdapterTest : public ::testing::Test {
 protected:
  // Members are built before this body runs, so both the adapter and the registry exist here.
  SentenceModelAdapterTest() { registry.registerAdapter<SentenceModel>(adapter); }

  // Works on a shared copy of the record, because a Value holds objects by shared pointer. The
  // caller's record is left alone.
  std::string encoded(const SentenceModel& record) {
    tessel::BinaryWriterImpl writer(registry);
    writer.write(Value(std::shared_ptr<tessel::Object>(std::make_shared<SentenceModel>(record))));
    return hex(writer.toBytes());
  }
  std::shared_ptr<SentenceModel> decoded(const std::string& hexBytes) {
    // The reader is given only a pointer and a size, so the bytes are kept in a local that
    // outlives it.
    const Bytes data = bytes(hexBytes);
    tessel::BinaryReaderImpl reader(data.data(), data.size(), registry);
    const Value value = reader.read();
    // A record must use up its input exactly; leftover bytes would mean that the field count or a
    // value's length was misread.
    EXPECT_EQ(reader.availableBytes(), 0u);
    return value.as<SentenceModel>();
  }

  std::shared_ptr<SentenceModelAdapter> adapter = std::make_shared<SentenceModelAdapter>();
  tessel::TypeRegistryImpl registry;
};

// Hex 20 is the tag 32 and 05 the field count; after that each field number stands before its
// value. Built at start-up from the constants above, which need no run-time initialisation.
const std::string kRecord7 =
    join({"20 05", "00", kInt7, "01", kStringA, "02", kStringB, "03", kInt1, "04", kEmptyString});

TEST_F(SentenceModelAdapterTest, WritesTheFiveNumberedFieldsUnderTag32) {
  EXPECT_EQ(encoded(SentenceModel(7, "a", "b", 1, "")), kRecord7);
}

TEST_F(SentenceModelAdapterTest, ReadsBackEveryField) {
  const auto record = decoded(kRecord7);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->id(), 7);
  EXPECT_EQ(record->name(), "a");
  EXPECT_EQ(record->value(), "b");
  EXPECT_EQ(record->level(), 1);
  EXPECT_EQ(record->pronounce(), "");

  // The id is 2^32 - 1, too large for a signed 32-bit integer yet exact in a double, and the texts
  // hold multi-byte UTF-8 characters.
  const SentenceModel full(4294967295LL, "\xC2\xBFQu\xC3\xA9 tal?", "How are you?", 0, "n\xC7\x90 h\xC7\x8Eo");
  const auto back = decoded(encoded(full));
  EXPECT_EQ(back->id(), full.id());
  EXPECT_EQ(back->name(), full.name());
  EXPECT_EQ(back->value(), full.value());
  EXPECT_EQ(back->level(), full.level());
  EXPECT_EQ(back->pronounce(), full.pronounce());
}

TEST_F(SentenceModelAdapterTest, ToleratesExtraAndRepeatedFields) {
  // Six fields, the sixth numbered 5 (skipped); then field 1 given twice, the last one counting,
  // with the fields out of order.
  const auto extra = decoded(
      join({"20 06", "00", kInt7, "01", kStringA, "02", kStringB, "03", kInt1, "04", kEmptyString, "05", kInt1}));
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(extra->id(), 7);

  // Field 1 comes first as "b" and at the end as "a", so the name must be "a". Field 0 arrives
  // next to last and still lands in its own slot.
  const auto repeated =
      decoded(join({"20 06", "04", kEmptyString, "01", kStringB, "03", kInt1, "02", kStringB, "00", kInt7, "01", kStringA}));
  EXPECT_EQ(repeated->name(), "a");
  EXPECT_EQ(repeated->id(), 7);
}

// Separates two kinds of failure: a record that can be read to its end but has a missing or wrong
// field gives TypeError, while one whose bytes run out gives RangeError. Repeating field 3 in the
// first case keeps the count of 5 true, so that only the missing field 4 can be at fault.
TEST_F(SentenceModelAdapterTest, MalformedRecordsFail) {
  const struct {
    const char* what;
    std::string bytes;
    std::string error;
  } cases[] = {
      {"field 4 missing, field 3 twice",
       join({"20 05", "00", kInt7, "01", kStringA, "02", kStringB, "03", kInt1, "03", kInt1}), "TypeError"},
      {"a string where an int belongs", join({"20 05", "00", kStringA, "01", kStringA, "02", kStringB, "03", kInt1, "04", kEmptyString}),
       "TypeError"},
      {"an int where a string belongs", join({"20 05", "00", kInt7, "01", kInt7, "02", kStringB, "03", kInt1, "04", kEmptyString}),
       "TypeError"},
      {"a null field", join({"20 05", "00", kInt7, "01", kStringA, "02", "00", "03", kInt1, "04", kEmptyString}), "TypeError"},
      {"a real where an int belongs",
       join({"20 05", "00", kInt7, "01", kStringA, "02", kStringB, "03", "02 00 00 00 00 00 00 F0 3F", "04", kEmptyString}),
       "TypeError"},
      {"no fields", "20 00", "TypeError"},
      {"more fields announced than held", join({"20 06", "00", kInt7, "01", kStringA, "02", kStringB, "03", kInt1, "04", kEmptyString}),
       "RangeError: Not enough bytes available."},
      {"no count", "20", "RangeError: Not enough bytes available."},
      {"field value cut off", join({"20 05", "00", "01 00 00"}), "RangeError: Not enough bytes available."},
  };
  for (const auto& c : cases) {
    const Bytes data = bytes(c.bytes);
    tessel::BinaryReaderImpl reader(data.data(), data.size(), registry);
    // Stays in place when nothing is thrown, so a malformed record that is accepted fails the
    // comparison below.
    std::string error = "(none)";
    try {
      reader.read();
    } catch (const tessel::TypeError&) {
      // Only the kind of error is compared here, since the message names the field and varies by
      // case; for RangeError the text is compared too.
      error = "TypeError";
    } catch (const tessel::RangeError& e) {
      error = std::string("RangeError: ") + e.what();
    }
    EXPECT_EQ(error, c.error) << c.what;
  }
}

// With only the id set, collecting the values throws at the name, and the error must pass out
// through the writer to the caller.
TEST_F(SentenceModelAdapterTest, IncompleteRecordIsNeverWritten) {
  SentenceModel partial;
  partial.setId(1);
  tessel::BinaryWriterImpl writer(registry);
  EXPECT_THROW(writer.write(Value(std::shared_ptr<tessel::Object>(std::make_shared<SentenceModel>(partial)))),
               std::logic_error);
}

// Lookup goes by the tag, 32, and not by the adapter's own type id, 0, although the error text for
// a second registration names the latter.
TEST_F(SentenceModelAdapterTest, RegistrationUnderTag32Only) {
  ASSERT_NE(registry.findAdapterForTypeId(32), nullptr);
  EXPECT_EQ(&registry.findAdapterForTypeId(32)->adapter(), adapter.get());
  EXPECT_EQ(registry.findAdapterForTypeId(0), nullptr);
  try {
    registry.registerAdapter<SentenceModel>(std::make_shared<SentenceModelAdapter>());
    FAIL() << "second registration accepted";
  } catch (const tessel::TesselError& e) {
    EXPECT_EQ(e.message(), "There is already a TypeAdapter for typeId 0.");
  }
  // The refused registration must leave the first adapter in place.
  EXPECT_EQ(&registry.findAdapterForTypeId(32)->adapter(), adapter.get());
}

TEST(SentenceModelAdapter, AdaptersOfTheSameTypeAreEqual) {
  // Shares the record type and type id 0 with the real adapter, so only the class differs and
  // equality cannot rest on the id.
  struct OtherAdapter : tessel::TypeAdapter<SentenceModel> {
    int typeId() const override { return 0; }
    Value read(tessel::BinaryReader&) override { return {}; }
    using tessel::TypeAdapter<SentenceModel>::write;
    void write(tessel::BinaryWriter&, const SentenceModel&) override {}
  };
  SentenceModelAdapter a, b;
  OtherAdapter other;
  EXPECT_TRUE(a.equals(a));
  EXPECT_TRUE(a.equals(b));
  EXPECT_FALSE(a.equals(other));
}

}  // namespace
}  // namespace lirra

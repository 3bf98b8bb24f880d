/*
 * Pins the writer's encoding byte by byte, comparing hex dumps of what a fresh writer holds after
 * one value or key. Further tests cover what it refuses, how its buffer grows and how a registered
 * adapter's output is tagged. A changed expectation here means that data already stored would read
 * differently.
 */
#include "store/binary/binary_writer_impl.h"

#include <gtest/gtest.h>

#include <cmath>

#include "store/binary/hex_for_tests.h"
#include "store/errors.h"
#include "store/object/tessel_list.h"
#include "store/registry/type_registry_impl.h"

namespace tessel {
namespace {

using testing_hex::hex;

// A TesselList as a program would hand it to the writer: only the stored parts matter.
class StoredList : public TesselList {
 public:
  StoredList(std::string name, std::vector<Key> keys) : name_(std::move(name)), keys_(std::move(keys)) {}
  const std::string& boxName() const override { return name_; }
  const std::vector<Key>& keys() const override { return keys_; }
  // Stays empty even for the list with two keys below, whose expected count is still 2: the writer
  // must take the count from keys().
  const std::vector<Value>& members() override { return members_; }

 private:
  std::string name_;
  std::vector<Key> keys_;
  std::vector<Value> members_;
};

// The registry has no adapters, so only built-in kinds can pass through here.
std::string encoded(const Value& value) {
  TypeRegistryImpl registry;
  BinaryWriterImpl writer(registry);
  writer.write(value);
  return hex(writer.toBytes());
}

// Numbers can be checked by hand: -7 is -1.75 times 2^2, so the exponent field is 1023 + 2 = 401
// hex, the sign bit makes it C01, the fraction .75 adds C, and C01C stored lowest byte first ends
// in 1C C0.
TEST(BinaryWriterImpl, ValuesAreLaidOutByTheirKind) {
  const struct {
    const char* what;
    Value value;
    const char* bytes;
  } cases[] = {
      {"null", Value(), "00"},
      {"integer 1", Value(1), "01 00 00 00 00 00 00 F0 3F"},
      {"integer -7", Value(-7), "01 00 00 00 00 00 00 1C C0"},
      {"real -1.5", Value(-1.5), "02 00 00 00 00 00 00 F8 BF"},
      {"true", Value(true), "03 01"},
      {"false", Value(false), "03 00"},
      {"abc", Value("abc"), "04 03 00 00 00 61 62 63"},
      {"e acute counts UTF-8 bytes", Value("\xC3\xA9"), "04 02 00 00 00 C3 A9"},
      {"empty string", Value(""), "04 00 00 00 00"},
      {"byte array", Value::bytes({1, 2, 255}), "05 03 00 00 00 01 02 FF"},
      {"integer list", Value::intList({1, -1}), "06 02 00 00 00 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 F0 BF"},
      {"empty integer list keeps its kind", Value::intList({}), "06 00 00 00 00"},
      {"real list", Value::doubleList({0.5}), "07 01 00 00 00 00 00 00 00 00 00 E0 3F"},
      {"boolean list", Value::boolList({true, false, true}), "08 03 00 00 00 01 00 01"},
      {"string list", Value::stringList({"a", ""}), "09 02 00 00 00 01 00 00 00 61 00 00 00 00"},
      {"empty list of values", Value::list({}), "0A 00 00 00 00"},
      {"list of values holding only integers",
       Value::list({1, 2}),
       "0A 02 00 00 00 01 00 00 00 00 00 00 F0 3F 01 00 00 00 00 00 00 00 40"},
      {"list with a null: each element tagged", Value::list({1, nullptr}),
       "0A 02 00 00 00 01 00 00 00 00 00 00 F0 3F 00"},
      {"map a to null", Value::map(ValueMap{{"a", nullptr}}), "0B 01 00 00 00 04 01 00 00 00 61 00"},
      {"map keys of any kind, in insertion order", Value::map(ValueMap{{true, 1.0}, {nullptr, false}}),
       "0B 02 00 00 00 03 01 02 00 00 00 00 00 00 F0 3F 00 03 00"},
      {"TesselList", Value(std::shared_ptr<TesselList>(std::make_shared<StoredList>("box", std::vector<Key>{7, "k"}))),
       "0C 02 00 00 00 03 62 6F 78 00 07 00 00 00 01 01 6B"},
      {"TesselList name characters are single bytes",
       Value(std::shared_ptr<TesselList>(std::make_shared<StoredList>("\xC3\xA9", std::vector<Key>{}))),
       "0C 00 00 00 00 01 E9"},
  };
  for (const auto& c : cases) EXPECT_EQ(encoded(c.value), c.bytes) << c.what;
}

// 2^53 + 1 lies halfway between the doubles 2^53 and 2^53 + 2, and the tie goes to the even one,
// 2^53. Both integers therefore give the same bytes.
TEST(BinaryWriterImpl, IntegersTravelAsTheNearestDouble) {
  TypeRegistryImpl registry;
  BinaryWriterImpl exact(registry), rounded(registry);
  exact.writeInt(9007199254740992);       // 2^53
  rounded.writeInt(9007199254740993);     // 2^53 + 1
  EXPECT_EQ(hex(exact.toBytes()), "00 00 00 00 00 00 40 43");
  EXPECT_EQ(hex(rounded.toBytes()), hex(exact.toBytes()));
}

TEST(BinaryWriterImpl, KeysAreLaidOutAndOutOfRangeKeysRefused) {
  const struct {
    Key key;
    const char* bytes;
  } cases[] = {
      {Key(5), "00 05 00 00 00"},
      {Key(4294967295LL), "00 FF FF FF FF"},
      {Key(0), "00 00 00 00 00"},
      {Key("grade"), "01 05 67 72 61 64 65"},
      {Key(""), "01 00"},
  };
  TypeRegistryImpl registry;
  for (const auto& c : cases) {
    BinaryWriterImpl writer(registry);
    writer.writeKey(c.key);
    EXPECT_EQ(hex(writer.toBytes()), c.bytes) << c.key.toString();
  }
  // Each key is one past a limit. The keys are built outside EXPECT_THROW, so it is writeKey that
  // must refuse them; cut to one byte, the length 256 would read as 0.
  for (const Key& key : {Key(-1), Key(4294967296LL), Key(std::string(256, 'k'))}) {
    BinaryWriterImpl writer(registry);
    EXPECT_THROW(writer.writeKey(key), ArgumentError) << key.toString();
  }
  BinaryWriterImpl writer(registry);
  EXPECT_NO_THROW(writer.writeKey(Key(std::string(255, 'k'))));
}

TEST(BinaryWriterImpl, RefusesWhatCouldNotBeReadBack) {
  struct Unregistered : Object {};
  TypeRegistryImpl registry;
  BinaryWriterImpl writer(registry);
  const Value record(std::shared_ptr<Object>(std::make_shared<Unregistered>()));
  try {
    // The element 1 is already in the buffer when the record fails. The same writer is used again
    // below because those checks look at the error alone, not at the bytes.
    writer.write(Value::list({1, record}));
    FAIL() << "no error";
  } catch (const TesselError& e) {
    EXPECT_EQ(e.message(), "Cannot write, unknown type: " + record.typeName() + ". Did you forget to register an adapter?");
  }
  // C0 80 is an overlong form of U+0000, which well-formed UTF-8 does not allow; the byte FF
  // cannot occur in it at all.
  EXPECT_THROW(writer.write(Value("bad \xC0\x80 text")), FormatError);
  EXPECT_THROW(writer.writeKey(Key("\xFF")), FormatError);
  EXPECT_THROW(writer.write(Value(std::shared_ptr<TesselList>(
                   std::make_shared<StoredList>(std::string(256, 'n'), std::vector<Key>{})))),
               ArgumentError);
}

TEST(BinaryWriterImpl, BufferGrowsToAPowerOfTwoAtLeastTwiceTheNeed) {
  TypeRegistryImpl registry;
  BinaryWriterImpl writer(registry);
  EXPECT_EQ(writer.capacity(), 4096u);
  std::string filler(4090, '\0');
  // A varied pattern, so that bytes lost or shifted when the buffer is replaced would show.
  for (std::size_t i = 0; i < filler.size(); ++i) filler[i] = static_cast<char>('a' + i % 26);
  writer.writeString(filler, false);
  // Without a byte count exactly 4090 bytes are used, which still fit in 4096. The next 10 do not:
  // 4100 are needed, twice that is 8200, and the next power of two is 16384.
  EXPECT_EQ(writer.capacity(), 4096u);

  writer.writeString("0123456789", false);
  EXPECT_EQ(writer.capacity(), 16384u);
  const auto bytes = writer.toBytes();
  ASSERT_EQ(bytes.size(), 4100u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), 4090), filler);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 4090, 10), "0123456789");
}

TEST(BinaryWriterImpl, AdapterValuesCarryTheRegisteredTag) {
  struct Point : Object {
    double x = 0.25;
  };
  struct PointAdapter : TypeAdapter<Point> {
    int typeId() const override { return 3; }
    Value read(BinaryReader&) override { return {}; }
    using TypeAdapter<Point>::write;
    // Writes the payload alone; the tag has already been stored by the writer.
    void write(BinaryWriter& writer, const Point& p) override { writer.writeDouble(p.x); }
  };
  TypeRegistryImpl registry;
  registry.registerAdapter<Point>(std::make_shared<PointAdapter>());
  BinaryWriterImpl writer(registry);
  writer.write(Value(std::shared_ptr<Object>(std::make_shared<Point>())));
  // Type id 3 appears as tag 23 hex, 32 higher than the adapter's own number. 0.25 is 2^-2, so its
  // exponent field is 1021, or 3FD hex, giving D0 3F at the end.
  EXPECT_EQ(hex(writer.toBytes()), "23 00 00 00 00 00 00 D0 3F");
}

}  // namespace
}  // namespace tessel

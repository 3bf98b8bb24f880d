/*
 * Checks what the reader makes of hand-written bytes, of bytes from BinaryWriterImpl and of
 * damaged input. decode reads one value and expects the bytes to be used up; roundTrip puts the
 * writer in front of it; readError turns a failure into text that a table can compare. The
 * replaced operator new adds up allocation sizes while gCounting is set, which lets one test bound
 * the memory a read asks for.
 */
#include "store/binary/binary_reader_impl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <new>

#include "store/binary/binary_writer_impl.h"
#include "store/binary/hex_for_tests.h"
#include "store/errors.h"
#include "store/object/tessel_list.h"
#include "store/registry/type_registry_impl.h"

// Every allocation of this test program passes here, so that a test can add up what a read
// allocates.
namespace {
// Set only around the read being measured. Both variables are constant-initialized, so operator
// new can use them even when it runs before main.
std::atomic<bool> gCounting{false};
// Sum of the sizes asked for; delete takes nothing off, so it is a total and not a peak.
std::atomic<std::size_t> gAllocated{0};
}  // namespace

// GCC cannot tell that these replace the global pair, and takes the free() below for one that
// does not match a new.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
  if (gCounting) gAllocated += size;
  // malloc(0) may return null, which here would look like a failed allocation.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace tessel {
namespace {

using testing_hex::bytes;

// The caller owns the registry because a decoded TesselList resolves through it later, after the
// reader is gone.
Value decode(const Bytes& data, TypeRegistry& registry) {
  BinaryReaderImpl reader(data.data(), data.size(), registry);
  Value value = reader.read();
  EXPECT_EQ(reader.availableBytes(), 0u) << "bytes left over";
  return value;
}

// The registry ends with the call, so this form is for values that do not need it afterwards.
Value decode(std::string_view hex) {
  TypeRegistryImpl registry;
  return decode(bytes(hex), registry);
}

Value roundTrip(const Value& value, TypeRegistryImpl& registry) {
  BinaryWriterImpl writer(registry);
  writer.write(value);
  const Bytes data(writer.toBytes().begin(), writer.toBytes().end());
  return decode(data, registry);
}

// The error a read raises: its class and message.
std::string readError(std::string_view hex, TypeRegistry* registry = nullptr) {
  TypeRegistryImpl empty;
  const Bytes data = bytes(hex);
  BinaryReaderImpl reader(data.data(), data.size(), registry ? *registry : empty);
  try {
    reader.read();
  } catch (const TesselError& e) {
    return "TesselError: " + e.message();
  } catch (const RangeError& e) {
    return std::string("RangeError: ") + e.what();
  } catch (const FormatError&) {
    return "FormatError";
  }
  return "(no error)";
}

// Each case is a tag byte and its payload. In 04 02 00 00 00 C3 A9 the count 2 is in bytes, though
// the text is one character; 03 02 shows that a boolean byte need not be 1 to be true.
TEST(BinaryReaderImpl, DecodesTheStoredLayouts) {
  const struct {
    const char* bytes;
    Value expected;
  } cases[] = {
      {"00", Value()},
      {"01 00 00 00 00 00 00 F0 3F", Value(1)},
      {"02 00 00 00 00 00 00 F8 BF", Value(-1.5)},
      {"03 01", Value(true)},
      {"03 00", Value(false)},
      {"03 02", Value(true)},
      {"04 03 00 00 00 61 62 63", Value("abc")},
      {"04 02 00 00 00 C3 A9", Value("\xC3\xA9")},
      {"04 00 00 00 00", Value("")},
      {"05 02 00 00 00 00 FF", Value::bytes({0, 255})},
      {"06 00 00 00 00", Value::intList({})},
      {"07 01 00 00 00 00 00 00 00 00 00 E0 3F", Value::doubleList({0.5})},
      {"08 03 00 00 00 01 00 07", Value::boolList({true, false, true})},
      {"09 02 00 00 00 01 00 00 00 61 00 00 00 00", Value::stringList({"a", ""})},
      {"0A 00 00 00 00", Value::list({})},
      {"0B 01 00 00 00 04 01 00 00 00 61 00", Value::map(ValueMap{{"a", nullptr}})},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.expected) << c.bytes;
}

// Integers are stored as doubles, so the cases sit where the two types part. The payload 01 00 00
// 00 00 00 40 43 is 0x4340000000000001, exponent 53 with the lowest bit set; doubles there lie 2
// apart, which gives 2^53 + 2.
TEST(BinaryReaderImpl, IntegersAreTruncatedDoubles) {
  const struct {
    const char* bytes;
    std::int64_t expected;
  } cases[] = {
      {"01 00 00 00 00 00 00 1C C0", -7},
      {"01 01 00 00 00 00 00 40 43", 9007199254740994},    // 2^53 + 2, exact
      {"01 66 66 66 66 66 66 FE BF", -1},                   // -1.9 truncates toward zero
      {"01 66 66 66 66 66 66 FE 3F", 1},                    // 1.9
      {"01 00 00 00 00 00 00 E0 43", std::numeric_limits<std::int64_t>::max()},  // 2^63 saturates
      {"01 00 00 00 00 00 00 E0 C3", std::numeric_limits<std::int64_t>::min()},  // -2^63 is exact
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes).asInt(), c.expected) << c.bytes;

  TypeRegistryImpl registry;
  // An odd integer just above 2^53 has no double of its own: 2^53 + 1 lies halfway between two and
  // rounds to the one with the even significand, 2^53.
  EXPECT_EQ(roundTrip(Value(9007199254740993), registry).asInt(), 9007199254740992);  // 2^53 + 1 -> 2^53
  for (std::int64_t n : {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
    // The largest integer is written as 2^63 and saturates back to itself; the smallest is a power
    // of two and exact.
    EXPECT_EQ(roundTrip(Value(n), registry).asInt(), n);
  }
  EXPECT_EQ(roundTrip(Value::intList({9007199254740993, -7}), registry),
            Value::intList({9007199254740992, -7}));
}

TEST(BinaryReaderImpl, EveryKindRoundTrips) {
  // A second implementation of the interface. The reader gives it back as a TesselListImpl, so the
  // equality expected below has to hold across the two classes.
  struct Listed : TesselList {
    const std::string& boxName() const override { return name; }
    const std::vector<Key>& keys() const override { return stored; }
    const std::vector<Value>& members() override { return none; }
    std::string name = "other";
    std::vector<Key> stored{Key(0), Key(4294967295LL), Key("\xE4\xBD\xA0"), Key("")};
    std::vector<Value> none;
  };
  const Value values[] = {
      Value(),
      Value(0),
      Value(-9007199254740992),
      Value(3.141592653589793),
      Value(-0.0),
      Value(std::numeric_limits<double>::infinity()),
      Value(std::numeric_limits<double>::denorm_min()),
      Value(true),
      Value("line\nwith \xF0\x9F\x98\x80 and \0 bytes"),
      Value::bytes(Bytes(5000, 0xAB)),
      Value::intList({0, 1, -1, 1LL << 40}),
      Value::doubleList({1e308, -2.5, 0.0}),
      Value::boolList(std::vector<bool>(17, true)),
      Value::stringList({"", "x", std::string(300, 'y')}),
      Value::list({1, "two", 3.0, nullptr, Value::intList({4}), Value::list({Value::map({})})}),
      Value::map(ValueMap{{1, "int key"}, {"s", Value::list({})}, {nullptr, nullptr}, {2.5, false}}),
      Value(std::shared_ptr<TesselList>(std::make_shared<Listed>())),
  };
  TypeRegistryImpl registry;
  for (const Value& value : values) EXPECT_EQ(roundTrip(value, registry), value) << value.toString();
  // NaN is not equal to itself, so the table cannot hold it.
  EXPECT_TRUE(std::isnan(roundTrip(Value(std::nan("")), registry).asDouble()));
  // -0.0 equals 0.0 as a double, so a comparison of values would not notice a lost sign.
  EXPECT_TRUE(std::signbit(roundTrip(Value(-0.0), registry).asDouble()));
}

// Each list kind has a tag of its own, which is all that tells an empty integer list from an empty
// string list once stored. The list of 1 and 2 must not become an integer list because of its
// elements.
TEST(BinaryReaderImpl, ListKindsSurviveTheRoundTrip) {
  TypeRegistryImpl registry;
  EXPECT_EQ(roundTrip(Value::list({1, 2}), registry).kind(), Value::Kind::List);
  EXPECT_EQ(roundTrip(Value::intList({}), registry).kind(), Value::Kind::IntList);
  EXPECT_EQ(roundTrip(Value::stringList({}), registry).kind(), Value::Kind::StringList);
}

TEST(BinaryReaderImpl, RepeatedMapKeyKeepsItsFirstPlaceAndLastValue) {
  const Value map = decode(
      "0B 03 00 00 00"
      " 04 01 00 00 00 61  01 00 00 00 00 00 00 F0 3F"   // a: 1
      " 04 01 00 00 00 62  01 00 00 00 00 00 00 00 40"   // b: 2
      " 04 01 00 00 00 61  03 01");                      // a: true
  ASSERT_EQ(map.asMap().size(), 2u);
  EXPECT_EQ(map.asMap().entries()[0], std::make_pair(Value("a"), Value(true)));
  EXPECT_EQ(map.asMap().entries()[1], std::make_pair(Value("b"), Value(2)));
}

TEST(BinaryReaderImpl, ManyMapKeysKeepTheirFirstPlaceAndLastValue) {
  // Beyond a few entries the keys are found through an index; the order and the replacement in
  // place must be the same as for a handful.
  for (std::uint32_t entries : {3u, 9u, 200000u}) {
    SCOPED_TRACE(entries);
    Bytes data = {11, 0, 0, 0, 0};
    const std::uint32_t count = entries + 2;
    // Fills in the count lowest byte first: 200002 is 0x30D42, stored as 42 0D 03 00.
    for (int i = 0; i < 4; ++i) data[1 + i] = static_cast<std::uint8_t>(count >> (8 * i));
    TypeRegistryImpl registry;
    BinaryWriterImpl writer(registry);
    for (std::uint32_t i = 0; i < entries; ++i) {
      writer.write(Value(static_cast<long long>(i)));
      writer.write(Value(false));
    }
    // The first key again, then a key equal to the last one as a value (-0.0 and 0.0 too).
    writer.write(Value(0));
    writer.write(Value(true));
    writer.write(Value(static_cast<long long>(entries - 1)));
    writer.write(Value("last"));
    data.insert(data.end(), writer.toBytes().begin(), writer.toBytes().end());
    const ValueMap map = decode(data, registry).asMap();
    ASSERT_EQ(map.size(), entries);
    EXPECT_EQ(map.entries().front(), std::make_pair(Value(0), Value(true)));
    EXPECT_EQ(map.entries().back(), std::make_pair(Value(static_cast<long long>(entries - 1)), Value("last")));
    EXPECT_EQ(*map.find(Value(1)), Value(false));
    EXPECT_EQ(map.find(Value(1.0)), nullptr) << "an integer key is not a real key";
  }
  ValueMap zeros;
  for (int i = 0; i < 20; ++i) zeros.set(Value(static_cast<double>(i)), i);
  zeros.set(Value(-0.0), "negative zero");
  // Still 20, as -0.0 replaced the value of 0.0 and added no entry.
  EXPECT_EQ(zeros.size(), 20u);
  EXPECT_EQ(*zeros.find(Value(0.0)), Value("negative zero"));
}

// The filler bytes are valid elements: nulls in lists and maps, four zeros for an empty string,
// five for the integer key 0. Reading therefore goes on to the end of the bytes and fails only
// there.
TEST(BinaryReaderImpl, StoredCountsReserveNoMoreThanTheBytesCanFill) {
  // Containers inside one another, each claiming 4294967295 elements, followed by filler up to
  // 64 KiB: the read fails at the end of the bytes, and whatever it allocated on the way, at
  // every level together, is in proportion to the bytes (a few dozen bytes of memory per byte
  // read), not to the counts (reserving for what each level claims would take gigabytes).
  const struct {
    const char* name;
    std::vector<std::uint8_t> level;  // repeated
    std::vector<std::uint8_t> innermost;
  } cases[] = {
      {"lists", {10, 0xFF, 0xFF, 0xFF, 0xFF}, {10, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"maps", {11, 0xFF, 0xFF, 0xFF, 0xFF}, {11, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"lists of strings", {10, 0xFF, 0xFF, 0xFF, 0xFF}, {9, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"lists of entries", {10, 0xFF, 0xFF, 0xFF, 0xFF}, {12, 0xFF, 0xFF, 0xFF, 0xFF, 0}},
  };
  constexpr std::size_t kBytes = 64 * 1024;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes data;
    // 400 levels stay below the nesting bound of 512; beyond it the read would raise TesselError,
    // which this test does not catch.
    for (int i = 0; i < 400; ++i) data.insert(data.end(), c.level.begin(), c.level.end());
    data.insert(data.end(), c.innermost.begin(), c.innermost.end());
    data.resize(kBytes, 0);
    TypeRegistryImpl registry;
    BinaryReaderImpl reader(data.data(), data.size(), registry);
    gAllocated = 0;
    // Switched on after the input and registry are built, and off before the expectation, so that
    // only the read is counted.
    gCounting = true;
    try {
      reader.read();
      ADD_FAILURE() << "read";
    } catch (const RangeError&) {
    }
    gCounting = false;
    // 160 times 64 KiB is 10 MiB. The factor leaves room for elements larger in memory than in the
    // input and for vectors that allocate anew as they grow, all of it summed.
    EXPECT_LE(gAllocated.load(), 160 * kBytes);
  }
}

// After tag 12 come the count 2, the name length 3, the bytes 62 6F E9, the key 00 07 00 00 00
// (integer 7) and the key 01 01 6B (string k).
TEST(BinaryReaderImpl, StoredTesselListKeepsNameAndKeysUnresolved) {
  TypeRegistryImpl registry;  // outlives the list, which resolves through it
  const Value value = decode(bytes("0C 02 00 00 00 03 62 6F E9 00 07 00 00 00 01 01 6B"), registry);
  const auto& list = value.asTesselList();
  EXPECT_EQ(list->boxName(), "bo\xC3\xA9");  // each stored byte is one character
  EXPECT_EQ(list->keys(), (std::vector<Key>{7, "k"}));
  try {
    // Name and keys were available without the box; size() is the call here that needs it.
    list->size();
    FAIL() << "resolved without an open box";
  } catch (const TesselError& e) {
    EXPECT_EQ(e.message(), "To use this list, you have to open the box \"bo\xC3\xA9\" first.");
  }
}

// The error shows which check was reached first. In 0B FF FF FF FF 00 the null key is read and the
// value's tag is missing; in 0C 01 00 00 00 01 62 02 07 the name is read and key kind 2 is
// refused.
TEST(BinaryReaderImpl, FailuresCarryTheirExactMessages) {
  const std::string notEnough = "RangeError: Not enough bytes available.";
  const struct {
    const char* bytes;
    std::string error;
  } cases[] = {
      {"", notEnough},
      {"02 00 00", notEnough},
      {"01 00 00 00 00 00 00 F0", notEnough},
      {"03", notEnough},
      {"04 04 00 00 00 61 62 63", notEnough},
      {"04 FF FF FF FF 61", notEnough},
      // Fixed-size payloads are checked whole before any element is read.
      {"05 03 00 00 00 01 02", notEnough},
      {"06 02 00 00 00 00 00 00 00 00 00 F0 3F", notEnough},
      {"07 FF FF FF FF", notEnough},
      {"08 02 00 00 00 01", notEnough},
      // The others are checked element by element; a huge count costs nothing up front.
      {"09 FF FF FF FF 01 00 00 00 61", notEnough},
      {"0A FF FF FF FF 00 00", notEnough},
      {"0B FF FF FF FF 00", notEnough},
      {"0C 01 00 00 00 01 62", notEnough},
      {"0C 01 00 00 00 01 62 00 07 00", notEnough},
      {"0C 01 00 00 00 01 62 02 07", "TesselError: Unsupported key type. Frame might be corrupted."},
      {"0D", "TesselError: Cannot read, unknown typeId: 13. Did you forget to register an adapter?"},
      {"28", "TesselError: Cannot read, unknown typeId: 40. Did you forget to register an adapter?"},
      {"10 00", "TesselError: Cannot read, unknown typeId: 16. Did you forget to register an adapter?"},
      {"04 02 00 00 00 C0 80", "FormatError"},
      {"09 01 00 00 00 01 00 00 00 FF", "FormatError"},
      {"01 00 00 00 00 00 00 F8 7F", "FormatError"},  // NaN where an integer belongs
      {"01 00 00 00 00 00 00 F0 FF", "FormatError"},  // -Infinity
      {"06 01 00 00 00 00 00 00 00 00 00 F0 7F", "FormatError"},
  };
  for (const auto& c : cases) EXPECT_EQ(readError(c.bytes), c.error) << c.bytes;
}

TEST(BinaryReaderImpl, PrimitiveReadsForAdapters) {
  const Bytes data = bytes("2A 78 56 34 12 03 61 62 63 FF");
  TypeRegistryImpl registry;
  BinaryReaderImpl reader(data.data(), data.size(), registry);
  EXPECT_EQ(reader.readByte(), 0x2A);
  EXPECT_EQ(reader.readUint32(), 0x12345678u);
  EXPECT_EQ(reader.readString(reader.readByte()), "abc");
  EXPECT_EQ(reader.usedBytes(), 9u);
  EXPECT_EQ(reader.availableBytes(), 1u);
  // The failed skip leaves the offset where it was, so skip(1) can still pass the last byte.
  EXPECT_THROW(reader.skip(2), RangeError);
  reader.skip(1);
  EXPECT_THROW(reader.readByte(), RangeError);
}

TEST(BinaryReaderImpl, ReadKeyGivesIntegersAndStrings) {
  const Bytes data = bytes("00 FF FF FF FF 01 02 C3 A9 01 00 03");
  TypeRegistryImpl registry;
  BinaryReaderImpl reader(data.data(), data.size(), registry);
  EXPECT_EQ(reader.readKey(), Key(4294967295LL));
  EXPECT_EQ(reader.readKey(), Key("\xC3\xA9"));
  EXPECT_EQ(reader.readKey(), Key(""));
  try {
    reader.readKey();
    FAIL() << "kind 3 accepted";
  } catch (const TesselError& e) {
    EXPECT_EQ(e.message(), "Unsupported key type. Frame might be corrupted.");
  }
}

}  // namespace
}  // namespace tessel

namespace tessel {
namespace {

// Lists of one list each, `depth` deep, ending in null.
std::string nestedLists(int depth) {
  std::string hex;
  // Each 0A 01 00 00 00 opens a list of one element. The final null is a value too, so the result
  // takes depth + 1 nested reads.
  for (int i = 0; i < depth; ++i) hex += "0A 01 00 00 00 ";
  return hex + "00";
}

// With 511 lists the null is the 512th nested read and still passes; with 512 it is the 513th and
// is refused before its tag is read. At 100000 the reader stops at the same level, whatever lies
// deeper.
TEST(BinaryReaderImpl, DeepNestingIsRefusedInsteadOfExhaustingTheStack) {
  EXPECT_EQ(readError(nestedLists(511)), "(no error)");
  EXPECT_EQ(readError(nestedLists(512)),
            "TesselError: Cannot read, values nested deeper than 512 levels. Frame might be corrupted.");
  EXPECT_EQ(readError(nestedLists(100000)),
            "TesselError: Cannot read, values nested deeper than 512 levels. Frame might be corrupted.");
}

}  // namespace
}  // namespace tessel

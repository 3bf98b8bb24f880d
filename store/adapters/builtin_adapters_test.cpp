// The built-in date-time and big integer adapters, through a registry set up as the store's.
#include "store/adapters/builtin_adapters.h"

#include <gtest/gtest.h>

#include "store/adapters/big_int.h"
#include "store/adapters/date_time.h"
#include "store/binary/binary_reader_impl.h"
#include "store/binary/binary_writer_impl.h"
#include "store/binary/hex_for_tests.h"
#include "store/errors.h"

namespace tessel {
namespace {

using testing_hex::bytes;
using testing_hex::hex;

// Gives a test its own registry holding the built-in adapters, which encoded and decoded share, so
// bytes written by one can be read by the other.
class BuiltinAdapters : public ::testing::Test {
 protected:
  BuiltinAdapters() { registerBuiltinAdapters(registry); }

  std::string encoded(const Value& value) {
    BinaryWriterImpl writer(registry);
    writer.write(value);
    return hex(writer.toBytes());
  }
  Value decoded(std::string_view hexBytes) {
    // The reader gets a pointer into this buffer, so the buffer has to stay alive until reading is
    // done.
    const Bytes data = bytes(hexBytes);
    BinaryReaderImpl reader(data.data(), data.size(), registry);
    Value value = reader.read();
    // Bytes left over would mean that an adapter consumed less than its payload.
    EXPECT_EQ(reader.availableBytes(), 0u);
    return value;
  }

  TypeRegistryImpl registry;
};

Value object(std::shared_ptr<Object> o) { return Value(std::move(o)); }

// The first byte is the tag in hex: 12 is 18, 10 is 16 and 11 is 17. Integers follow as eight-byte
// little-endian doubles, so 1000 is 00 00 00 00 00 40 8F 40, and a DateTime adds its UTC byte. For
// -123 the length 04 precedes the ASCII codes of the four characters.
TEST_F(BuiltinAdapters, PayloadsAndTags) {
  const struct {
    const char* what;
    Value value;
    const char* bytes;
  } cases[] = {
      {"UTC date-time one second after the epoch", object(DateTime::fromMillisecondsSinceEpoch(1000, true)),
       "12 00 00 00 00 00 40 8F 40 01"},
      {"local date-time one millisecond before the epoch", object(DateTime::fromMillisecondsSinceEpoch(-1, false)),
       "12 00 00 00 00 00 00 F0 BF 00"},
      {"1.5 ms before the epoch drops the half, toward zero", object(DateTime::fromMicrosecondsSinceEpoch(-1500, true)),
       "12 00 00 00 00 00 00 F0 BF 01"},
      {"date-time without time zone", object(DateTimeWithoutTZ::fromMillisecondsSinceEpoch(2)),
       "10 00 00 00 00 00 00 00 40"},
      {"big integer -123", object(std::make_shared<BigInt>(BigInt::parse("-123"))), "11 04 2D 31 32 33"},
      {"big integer 0", object(std::make_shared<BigInt>(0)), "11 01 30"},
  };
  for (const auto& c : cases) EXPECT_EQ(encoded(c.value), c.bytes) << c.what;
}

TEST_F(BuiltinAdapters, ReadBackKeepsInstantZoneAndType) {
  const Value utc = decoded("12 00 00 00 00 00 40 8F 40 01");
  const auto time = utc.as<DateTime>();
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->millisecondsSinceEpoch(), 1000);
  EXPECT_TRUE(time->isUtc());
  // as<DateTime> also accepts a DateTimeWithoutTZ, as used further down, so the exact type needs
  // this separate check.
  EXPECT_EQ(typeid(*time), typeid(DateTime));
  EXPECT_EQ(time->toString(), "1970-01-01 00:00:01.000000Z");

  EXPECT_TRUE(decoded("12 00 00 00 00 00 40 8F 40 02").as<DateTime>()->isUtc());  // any non-zero is UTC
  EXPECT_FALSE(decoded("12 00 00 00 00 00 40 8F 40 00").as<DateTime>()->isUtc());

  // Read under 16, written again under 16, with no UTC byte.
  const Value withoutZone = decoded("10 00 00 00 00 00 00 00 40");
  ASSERT_NE(withoutZone.as<DateTimeWithoutTZ>(), nullptr);
  EXPECT_FALSE(withoutZone.as<DateTime>()->isUtc());
  EXPECT_EQ(encoded(withoutZone), "10 00 00 00 00 00 00 00 40");

  const Value big = decoded("11 04 2D 31 32 33");
  // The two sides are different objects, one parsed from text and one built from an integer, so
  // this compares content.
  EXPECT_EQ(big, object(std::make_shared<BigInt>(-123)));
}

// These date-times are whole milliseconds, since writing drops anything finer and they would not
// compare equal afterwards. The limits survive the trip through a double because 8.64e15 is below
// 2^53. The two long integers have exactly 255 characters, one of them counting its minus sign.
TEST_F(BuiltinAdapters, ValuesRoundTrip) {
  const Value values[] = {
      object(DateTime::fromMillisecondsSinceEpoch(DateTime::kMaxMillisecondsSinceEpoch, true)),
      object(DateTime::fromMillisecondsSinceEpoch(-DateTime::kMaxMillisecondsSinceEpoch, false)),
      object(DateTime::fromMillisecondsSinceEpoch(1734220800123, false)),
      object(DateTimeWithoutTZ::fromMillisecondsSinceEpoch(-86400000)),
      object(std::make_shared<BigInt>(BigInt::parse(std::string(255, '9')))),
      object(std::make_shared<BigInt>(BigInt::parse("-" + std::string(254, '7')))),
      Value::list({object(std::make_shared<BigInt>(42)), object(DateTime::fromMillisecondsSinceEpoch(5, true))}),
  };
  for (const Value& value : values) {
    BinaryWriterImpl writer(registry);
    writer.write(value);
    const Bytes data(writer.toBytes().begin(), writer.toBytes().end());
    BinaryReaderImpl reader(data.data(), data.size(), registry);
    // Date-time equality ignores the type, so this would not notice a DateTimeWithoutTZ coming
    // back as a DateTime; the test above checks that.
    EXPECT_EQ(reader.read(), value) << value.toString();
  }
}

TEST_F(BuiltinAdapters, OutOfRangeAndMalformedPayloadsRaise) {
  // 8,640,000,000,000,002 is the first double beyond the range (doubles are 2 apart there).
  const struct {
    const char* what;
    const char* bytes;
    const char* error;
  } cases[] = {
      {"beyond the last date-time", "12 02 00 DC C2 08 B2 3E 43 01", "RangeError"},
      {"before the first date-time", "10 02 00 DC C2 08 B2 3E C3", "RangeError"},
      {"big integer text that is not a number", "11 03 31 32 61", "FormatError"},
      {"big integer with a space", "11 02 20 31", "FormatError"},
      {"empty big integer", "11 00", "FormatError"},
      {"big integer cut off", "11 05 31 32", "RangeError"},
  };
  for (const auto& c : cases) {
    const Bytes data = bytes(c.bytes);
    BinaryReaderImpl reader(data.data(), data.size(), registry);
    // Stays in place when nothing is thrown, so a payload accepted by mistake shows up as a
    // mismatch. An exception of another type leaves the loop and fails the test.
    std::string error = "(none)";
    try {
      reader.read();
    } catch (const RangeError&) {
      error = "RangeError";
    } catch (const FormatError&) {
      error = "FormatError";
    }
    EXPECT_EQ(error, c.error) << c.what;
  }
  EXPECT_NO_THROW(decoded("12 00 00 DC C2 08 B2 3E 43 01"));  // exactly the last date-time

  BinaryWriterImpl writer(registry);
  // Parsing 256 digits succeeds; it is the write that refuses them, because the length must fit in
  // one byte.
  EXPECT_THROW(writer.write(object(std::make_shared<BigInt>(BigInt::parse(std::string(256, '1'))))), ArgumentError);
  EXPECT_THROW(DateTime::fromMillisecondsSinceEpoch(DateTime::kMaxMillisecondsSinceEpoch + 1, true), RangeError);
}

// The 19-digit negative number is one below the smallest 64-bit integer, so it would be lost if
// parsing went through a machine integer.
TEST(BigInt, ParsingIsStrictAndCanonical) {
  const struct {
    const char* text;
    const char* canonical;  // nullptr: FormatError
  } cases[] = {
      {"0", "0"},          {"-0", "0"},      {"+17", "17"},   {"000123", "123"}, {"-000", "0"},
      {"-9223372036854775809", "-9223372036854775809"},       {"", nullptr},     {"-", nullptr},
      {"1e3", nullptr},    {" 1", nullptr},  {"1 ", nullptr}, {"--1", nullptr},  {"0x10", nullptr},
  };
  for (const auto& c : cases) {
    if (c.canonical) {
      EXPECT_EQ(BigInt::parse(c.text).decimal(), c.canonical) << c.text;
    } else {
      EXPECT_THROW(BigInt::parse(c.text), FormatError) << c.text;
    }
  }
  EXPECT_TRUE(BigInt::parse("-5").isNegative());
  EXPECT_TRUE(BigInt::parse("12").equals(BigInt(12)));
}

TEST(DateTime, TextFormAndEquality) {
  // One microsecond before the epoch must borrow from the previous second: second -1 plus 999999
  // microseconds.
  EXPECT_EQ(DateTime::fromMicrosecondsSinceEpoch(-1, true)->toString(), "1969-12-31 23:59:59.999999Z");
  // The year 2000 is divisible by 400, so it has a leap day although it is a century year.
  EXPECT_EQ(DateTime::fromMillisecondsSinceEpoch(951782400000, true)->toString(), "2000-02-29 00:00:00.000000Z");
  const auto a = DateTime::fromMillisecondsSinceEpoch(5, false);
  // The type plays no part in equality; both are local and the same instant.
  EXPECT_TRUE(a->equals(*DateTimeWithoutTZ::fromMillisecondsSinceEpoch(5)));
  EXPECT_FALSE(a->equals(*DateTime::fromMillisecondsSinceEpoch(5, true)));
  // 5001 microseconds is also 5 whole milliseconds, so this shows that the finer part counts.
  EXPECT_FALSE(a->equals(*DateTime::fromMicrosecondsSinceEpoch(5001, false)));
}

}  // namespace
}  // namespace tessel

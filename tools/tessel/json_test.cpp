/*
 * Checks the reader and writer against each other and at their limits: text that must survive a
 * round trip, the shortest spelling of reals, the split between Integer and Real, and input that
 * must throw JsonError.
 */
#include "tools/tessel/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace tessel::tool {
namespace {

// Works only for text already in the writer's own form, so 1e+300 is listed with its plus sign and
// the objects have no spaces.
TEST(Json, CanonicalTextRoundTrips) {
  const char* texts[] = {
      "null", "true", "false", "0", "-9223372036854775808", "9223372036854775807", "1.5", "-0.0", "0.1", "1e+300",
      "5e-324", "1.7976931348623157e+308", "123456789012.5", "\"\"", "\"a\\\"b\\\\c\\n\\t\\u0001\"",
      "\"gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80\"", "[]", "[1,[2,[3]],{}]", "{\"b\":1,\"a\":[true,null]}",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(toJson(parseJson(text)), text);
  }
}

TEST(Json, RealsAreShortestAndReadBackExactly) {
  struct Case {
    double value;
    const char* text;
  };
  // The last literal, 2^53 + 1, lies halfway between two doubles and rounds to the even one, so
  // its text ends in 992.
  const Case cases[] = {
      {1.0, "1.0"}, {0.1, "0.1"}, {1.0 / 3, "0.3333333333333333"}, {1e21, "1e+21"}, {-2.5e-8, "-2.5e-08"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"}, {9007199254740993.0, "9007199254740992.0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatReal(c.value), c.text);
    const Json back = parseJson(c.text);
    // The type is checked as well, since 1.0 written as "1" would come back as an Integer.
    EXPECT_EQ(back.type, Json::Type::Real);
    EXPECT_EQ(back.real, c.value);
  }
  EXPECT_THROW(formatReal(std::nan("")), JsonError);
}

TEST(Json, IntegersAndRealsStayApart) {
  EXPECT_EQ(parseJson("10").type, Json::Type::Integer);
  EXPECT_EQ(parseJson("10.0").type, Json::Type::Real);
  EXPECT_EQ(parseJson("1E2").type, Json::Type::Real);
  EXPECT_EQ(parseJson(" \"\\ud83d\\ude00\" ").string, "\xF0\x9F\x98\x80");
}

TEST(Json, MalformedTextIsRejected) {
  const char* texts[] = {
      "", "nul", "01", "1.", "-", "1e", "[1,]", "{\"a\"}", "{\"a\":1,}", "[1 2]", "\"abc", "\"\\x\"",
      "\"\\ud800\"", "\"\\udc00\"", "\"\xC0\xAF\"", "\"\xED\xA0\x80\"", "\"\xF5\x80\x80\x80\"", "\"a\nb\"",
      "9223372036854775808", "1e999", "true false", "[[[[",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_THROW(parseJson(text), JsonError);
  }
  // Refused at byte 513, where the next value would exceed the depth limit, long before the text
  // runs out.
  EXPECT_THROW(parseJson(std::string(100000, '[')), JsonError) << "deep nesting is refused, not a stack overflow";
}

}  // namespace
}  // namespace tessel::tool

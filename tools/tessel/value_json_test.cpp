/*
 * Checks the JSON mapping in both directions: accepted texts must come back unchanged after a trip
 * through Value, objects must get their exact types, and malformed forms must raise. Inputs are
 * written as JSON text and go through parseJson first, so the parser takes part in each case.
 */
#include "tools/tessel/value_json.h"

#include <gtest/gtest.h>

#include <string>

#include "app/tessel_sentence.h"
#include "store/adapters/big_int.h"
#include "store/adapters/date_time.h"
#include "store/registry/type_registry_impl.h"

namespace tessel::tool {
namespace {

// Every kind of value, by its JSON text, reads in as the value of that kind and writes back as
// the same text.
TEST(ValueJson, EveryKindRoundTrips) {
  struct Case {
    const char* json;
    Value::Kind kind;
  };
  // The texts are compared character for character, so each must be written as the tool writes it:
  // no spaces, lower-case hex, and 3.0 rather than 3, which would read as an integer.
  const Case cases[] = {
      {"null", Value::Kind::Null},
      {"true", Value::Kind::Bool},
      {"-42", Value::Kind::Int},
      {"2.5", Value::Kind::Double},
      {"3.0", Value::Kind::Double},
      {"{\"$double\":\"NaN\"}", Value::Kind::Double},
      {"{\"$double\":\"-Infinity\"}", Value::Kind::Double},
      {"\"\xE4\xBD\xA0\xE5\xA5\xBD\"", Value::Kind::String},
      {"{\"$bytes\":\"00ff10\"}", Value::Kind::Bytes},
      {"{\"$ints\":[]}", Value::Kind::IntList},
      {"{\"$doubles\":[1.0,{\"$double\":\"Infinity\"}]}", Value::Kind::DoubleList},
      {"{\"$bools\":[true,false]}", Value::Kind::BoolList},
      {"{\"$strings\":[\"a\",\"\"]}", Value::Kind::StringList},
      {"[1,\"a\",[null],{\"$ints\":[2]}]", Value::Kind::List},
      {"{\"$map\":[[\"k\",1],[2,[true]]]}", Value::Kind::Map},
      {"{\"$list\":{\"box\":\"other\",\"keys\":[1,\"a\"]}}", Value::Kind::TesselList},
      {"{\"$datetime\":-1,\"utc\":true}", Value::Kind::Object},
      {"{\"$datetime\":1000,\"utc\":false}", Value::Kind::Object},
      {"{\"$datetimeNoTz\":86400000}", Value::Kind::Object},
      {"{\"$bigint\":\"-123456789012345678901234567890\"}", Value::Kind::Object},
      {"{\"$sentence\":{\"id\":7,\"name\":\"Hola\",\"value\":\"Hello\",\"level\":1,\"pronounce\":\"\"}}", Value::Kind::Object},
  };
  // No adapters are registered, so the object forms here have to work without them.
  TypeRegistryImpl registry;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const Value value = valueFromJson(parseJson(c.json), registry);
    EXPECT_EQ(value.kind(), c.kind);
    EXPECT_EQ(toJson(valueToJson(value)), c.json);
  }
}

TEST(ValueJson, ObjectsReadAsTheirTypes) {
  TypeRegistryImpl registry;
  // typeid compares the exact type. A dynamic_cast to DateTime would not do, since it also accepts
  // a date-time without zone.
  EXPECT_EQ(typeid(*valueFromJson(parseJson("{\"$datetime\":5,\"utc\":true}"), registry).asObject()), typeid(DateTime));
  EXPECT_EQ(typeid(*valueFromJson(parseJson("{\"$datetimeNoTz\":5}"), registry).asObject()), typeid(DateTimeWithoutTZ));
  const auto sentence = valueFromJson(parseJson("{\"$sentence\":{\"id\":3,\"name\":\"a\",\"value\":\"b\",\"level\":0,\"pronounce\":\"c\"}}"), registry)
                            .as<lirra::SentenceModel>();
  // Stops the test here if the cast fails, because the next lines dereference the pointer.
  ASSERT_TRUE(sentence);
  EXPECT_EQ(sentence->id(), 3);
  EXPECT_EQ(sentence->pronounce(), "c");
}

TEST(ValueJson, FormsOutsideTheMappingAreRejected) {
  TypeRegistryImpl registry;
  // Most entries break one rule each: "abc" has an odd number of digits, "zz" is not hex, [1]
  // holds an integer where reals are required, and {"$datetime":1} lacks its "utc".
  const char* texts[] = {
      "{}", "{\"a\":1}", "{\"$nope\":1}", "{\"$bytes\":\"abc\"}", "{\"$bytes\":\"zz\"}", "{\"$ints\":[1.5]}",
      "{\"$doubles\":[1]}", "{\"$double\":\"nan\"}", "{\"$map\":[[1]]}", "{\"$datetime\":1}",
      "{\"$bigint\":\"12a\"}", "{\"$sentence\":{\"id\":1}}", "{\"$ints\":[1],\"x\":2}",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    // Accepts any exception type; only the key check below pins JsonError.
    EXPECT_ANY_THROW(valueFromJson(parseJson(text), registry));
  }
  EXPECT_THROW(keyFromJson(parseJson("1.5")), JsonError);
  EXPECT_EQ(keyFromJson(parseJson("\"k\"")), Key("k"));
}

}  // namespace
}  // namespace tessel::tool

/*
 * Translates keys and values to Json trees and back. Values that JSON cannot express directly
 * become objects whose first member name starts with "$", and reading dispatches on that name.
 * Lists and maps recurse through valueToJson and valueFromJson, while adapter types go through
 * objectToJson and objectFromJson. Small typed accessors check each Json node before its content
 * is used and raise JsonError naming the form at fault. The writing and reading sides mirror each
 * other, so a change to a form has to be made in both.
 */
#include "tools/tessel/value_json.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/tessel_sentence.h"
#include "store/adapters/big_int.h"
#include "store/adapters/date_time.h"
#include "store/object/tessel_list_impl.h"

namespace tessel::tool {
namespace {

// NaN and the infinities have no JSON number, so they are wrapped as strings. Finite values pass
// through as reals.
Json realToJson(double d) {
  if (std::isnan(d)) return Json::object({{"$double", Json::of(std::string("NaN"))}});
  if (std::isinf(d)) return Json::object({{"$double", Json::of(std::string(d > 0 ? "Infinity" : "-Infinity"))}});
  return Json::of(d);
}

// Integers are refused, which keeps the two number kinds apart: in $doubles, 1.0 is accepted and 1
// raises. The special names are matched exactly, so "nan" raises too. This takes the whole
// {"$double":..} object, not the string inside it, so that it can also read plain numbers in a
// list.
double realFromJson(const Json& json) {
  if (json.type == Json::Type::Real) return json.real;
  if (json.type == Json::Type::Object && json.members.size() == 1 && json.members[0].first == "$double" &&
      json.members[0].second.type == Json::Type::String) {
    const std::string& s = json.members[0].second.string;
    if (s == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (s == "Infinity") return std::numeric_limits<double>::infinity();
    if (s == "-Infinity") return -std::numeric_limits<double>::infinity();
  }
  throw JsonError("expected a real: a number with \".\" or an exponent, or {\"$double\":\"NaN\"|\"Infinity\"|\"-Infinity\"}");
}

// Returns a reference into `json`, which has to outlive the result. `what` is used only in the
// error text.
const std::vector<Json>& arrayOf(const Json& json, const char* what) {
  if (json.type != Json::Type::Array) throw JsonError(std::string(what) + " takes an array");
  return json.items;
}

// Goes by the node's type, so a real is refused even if its value is whole; nothing is rounded.
std::int64_t integerOf(const Json& json, const char* what) {
  if (json.type != Json::Type::Integer) throw JsonError(std::string(what) + " takes integers");
  return json.integer;
}

// The result refers to the string inside `json` and is valid only as long as that node is.
const std::string& stringOf(const Json& json, const char* what) {
  if (json.type != Json::Type::String) throw JsonError(std::string(what) + " takes strings");
  return json.string;
}

bool boolOf(const Json& json, const char* what) {
  if (json.type != Json::Type::Bool) throw JsonError(std::string(what) + " takes booleans");
  return json.boolean;
}

// Writes two digits per byte, high nibble first, so 0x0a becomes "0a" and the text is always twice
// as long as the data.
std::string hex(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// Accepts upper and lower case, although hex() writes only lower case: "FF" reads in and is
// written back as "ff". An empty string gives an empty array.
Bytes unhex(const std::string& text) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw JsonError("$bytes takes hexadecimal digits");
  };
  // Checked before the loop, which reads digits in pairs and would otherwise silently drop the
  // last one.
  if (text.size() % 2 != 0) throw JsonError("$bytes takes an even number of hexadecimal digits");
  Bytes out(text.size() / 2);
  // For "1f" the nibbles are 1 and 15, and 1 << 4 | 15 gives 31.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(nibble(text[2 * i]) << 4 | nibble(text[2 * i + 1]));
  return out;
}

// Finds the form by the dynamic type of the object. A type matched by none of the casts raises,
// with its type name in the message, so nothing is written in a lossy form.
Json objectToJson(const Object& object) {
  // Exact types first: a date-time without zone is also a date-time.
  if (const auto* noTz = dynamic_cast<const DateTimeWithoutTZ*>(&object)) {
    return Json::object({{"$datetimeNoTz", Json::of(noTz->millisecondsSinceEpoch())}});
  }
  if (const auto* dt = dynamic_cast<const DateTime*>(&object)) {
    // The milliseconds alone do not tell a UTC time from a local one, so the flag travels as a
    // second member. It is the one form here with two members.
    return Json::object({{"$datetime", Json::of(dt->millisecondsSinceEpoch())}, {"utc", Json::of(dt->isUtc())}});
  }
  if (const auto* big = dynamic_cast<const BigInt*>(&object)) {
    // Written as decimal text, because the number may be larger than a JSON integer node's 64 bits
    // can hold.
    return Json::object({{"$bigint", Json::of(big->decimal())}});
  }
  if (const auto* sentence = dynamic_cast<const lirra::SentenceModel*>(&object)) {
    return Json::object({{"$sentence", Json::object({
                                           {"id", Json::of(static_cast<std::int64_t>(sentence->id()))},
                                           {"name", Json::of(sentence->name())},
                                           {"value", Json::of(sentence->value())},
                                           {"level", Json::of(static_cast<std::int64_t>(sentence->level()))},
                                           {"pronounce", Json::of(sentence->pronounce())},
                                       })}});
  }
  throw JsonError("no JSON form for a value of type " + object.typeName());
}

// Finds a required member, treating a node that is not an object like an object without the
// member. `form` names the surrounding form in the error. The result refers into `object`.
const Json& field(const Json& object, const char* name, const char* form) {
  const Json* found = object.type == Json::Type::Object ? object.member(name) : nullptr;
  if (found == nullptr) throw JsonError(std::string(form) + " needs \"" + name + "\"");
  return *found;
}

// Reads the forms that stand for adapter objects. `form` and `body` are the name and value of the
// first member; `whole` is the enclosing object, needed because the "utc" of $datetime sits beside
// the body and not inside it. valueFromJson comes here after trying its own forms, so the throw at
// the end is the one for unknown names.
Value objectFromJson(const std::string& form, const Json& body, const Json& whole) {
  if (form == "$datetime") {
    const Json& utc = field(whole, "utc", "$datetime");
    return Value(std::shared_ptr<Object>(DateTime::fromMillisecondsSinceEpoch(integerOf(body, "$datetime"), boolOf(utc, "utc"))));
  }
  if (form == "$datetimeNoTz") {
    return Value(std::shared_ptr<Object>(DateTimeWithoutTZ::fromMillisecondsSinceEpoch(integerOf(body, "$datetimeNoTz"))));
  }
  if (form == "$bigint") {
    return Value(std::shared_ptr<Object>(std::make_shared<BigInt>(BigInt::parse(stringOf(body, "$bigint")))));
  }
  if (form == "$sentence") {
    // The count of five together with the five lookups below leaves no room for stray names: an
    // extra member breaks the count, and a misspelt or repeated one leaves some lookup without a
    // match.
    if (body.type != Json::Type::Object || body.members.size() != 5) {
      throw JsonError("$sentence takes {\"id\",\"name\",\"value\",\"level\",\"pronounce\"}");
    }
    auto sentence = std::make_shared<lirra::SentenceModel>();
    sentence->setId(integerOf(field(body, "id", "$sentence"), "id"));
    sentence->setName(stringOf(field(body, "name", "$sentence"), "name"));
    sentence->setValue(stringOf(field(body, "value", "$sentence"), "value"));
    sentence->setLevel(integerOf(field(body, "level", "$sentence"), "level"));
    sentence->setPronounce(stringOf(field(body, "pronounce", "$sentence"), "pronounce"));
    return Value(std::shared_ptr<Object>(std::move(sentence)));
  }
  throw JsonError("unknown JSON value form " + form);
}

}  // namespace

Json keyToJson(const Key& key) {
  if (key.isInt()) return Json::of(key.asInt());
  return Json::of(key.asString());
}

// A real is refused as a key, so 1.5 raises rather than being cut to 1.
Key keyFromJson(const Json& json) {
  if (json.type == Json::Type::Integer) return Key(static_cast<long long>(json.integer));
  if (json.type == Json::Type::String) return Key(json.string);
  throw JsonError("a key is a JSON integer or a JSON string");
}

// The typed lists keep a form of their own, so that even an empty one reads back as the same kind:
// an empty integer list becomes {"$ints":[]}, while [] stands for a list of values. The throw
// after the switch is reached only by a kind with no case.
Json valueToJson(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Null:
      return Json::null();
    case Value::Kind::Int:
      return Json::of(value.asInt());
    case Value::Kind::Double:
      return realToJson(value.asDouble());
    case Value::Kind::Bool:
      return Json::of(value.asBool());
    case Value::Kind::String:
      return Json::of(value.asString());
    case Value::Kind::Bytes:
      return Json::object({{"$bytes", Json::of(hex(value.asBytes()))}});
    case Value::Kind::IntList: {
      std::vector<Json> items;
      for (std::int64_t i : value.asIntList()) items.push_back(Json::of(i));
      return Json::object({{"$ints", Json::array(std::move(items))}});
    }
    case Value::Kind::DoubleList: {
      std::vector<Json> items;
      // Goes through realToJson so that a NaN or an infinity inside the list gets its own
      // {"$double":..} wrapper.
      for (double d : value.asDoubleList()) items.push_back(realToJson(d));
      return Json::object({{"$doubles", Json::array(std::move(items))}});
    }
    case Value::Kind::BoolList: {
      std::vector<Json> items;
      for (bool b : value.asBoolList()) items.push_back(Json::of(b));
      return Json::object({{"$bools", Json::array(std::move(items))}});
    }
    case Value::Kind::StringList: {
      std::vector<Json> items;
      for (const std::string& s : value.asStringList()) items.push_back(Json::of(s));
      return Json::object({{"$strings", Json::array(std::move(items))}});
    }
    case Value::Kind::List: {
      std::vector<Json> items;
      for (const Value& v : value.asList()) items.push_back(valueToJson(v));
      return Json::array(std::move(items));
    }
    case Value::Kind::Map: {
      std::vector<Json> entries;
      // Map keys can be values of other kinds than strings, so entries are written as pairs
      // instead of object members. They keep the map's iteration order.
      for (const auto& [k, v] : value.asMap()) entries.push_back(Json::array({valueToJson(k), valueToJson(v)}));
      return Json::object({{"$map", Json::array(std::move(entries))}});
    }
    case Value::Kind::TesselList: {
      // Only the box name and the keys are written; the members the keys refer to are not part of
      // the output.
      const TesselList& list = *value.asTesselList();
      std::vector<Json> keys;
      for (const Key& k : list.keys()) keys.push_back(keyToJson(k));
      return Json::object(
          {{"$list", Json::object({{"box", Json::of(list.boxName())}, {"keys", Json::array(std::move(keys))}})}});
    }
    case Value::Kind::Object:
      return objectToJson(*value.asObject());
  }
  throw JsonError("a value of an unknown kind");
}

// Plain JSON types are settled in the switch, and arrays recurse with the same registry. Objects
// break out of it and are told apart by the name of their first member.
Value valueFromJson(const Json& json, TypeRegistry& registry) {
  switch (json.type) {
    case Json::Type::Null:
      return Value();
    case Json::Type::Bool:
      return Value(json.boolean);
    case Json::Type::Integer:
      return Value(static_cast<long long>(json.integer));
    case Json::Type::Real:
      return Value(json.real);
    case Json::Type::String:
      return Value(json.string);
    case Json::Type::Array: {
      std::vector<Value> items;
      for (const Json& item : json.items) items.push_back(valueFromJson(item, registry));
      return Value::list(std::move(items));
    }
    case Json::Type::Object:
      break;
  }
  // Covers {}, an empty first name and an ordinary object. The two empty checks come first because
  // the last test indexes the first member and its first character.
  if (json.members.empty() || json.members[0].first.empty() || json.members[0].first[0] != '$') {
    throw JsonError("a JSON object stands for a value only in one of the \"$\" forms (see --help)");
  }
  const std::string& form = json.members[0].first;
  const Json& body = json.members[0].second;
  // The "$" member has to come first, with "utc" as the second one for $datetime. Beside other
  // forms an extra member is an error and is not ignored, so {"$ints":[1],"x":2} raises.
  const std::size_t expectedMembers = form == "$datetime" ? 2 : 1;
  if (json.members.size() != expectedMembers) throw JsonError("unexpected members beside " + form);
  // Gets the whole object, because realFromJson checks the wrapper itself.
  if (form == "$double") return Value(realFromJson(json));
  if (form == "$bytes") return Value::bytes(unhex(stringOf(body, "$bytes")));
  if (form == "$ints") {
    std::vector<std::int64_t> items;
    for (const Json& j : arrayOf(body, "$ints")) items.push_back(integerOf(j, "$ints"));
    return Value::intList(std::move(items));
  }
  if (form == "$doubles") {
    std::vector<double> items;
    for (const Json& j : arrayOf(body, "$doubles")) items.push_back(realFromJson(j));
    return Value::doubleList(std::move(items));
  }
  if (form == "$bools") {
    std::vector<bool> items;
    for (const Json& j : arrayOf(body, "$bools")) items.push_back(boolOf(j, "$bools"));
    return Value::boolList(std::move(items));
  }
  if (form == "$strings") {
    std::vector<std::string> items;
    for (const Json& j : arrayOf(body, "$strings")) items.push_back(stringOf(j, "$strings"));
    return Value::stringList(std::move(items));
  }
  if (form == "$map") {
    ValueMap map;
    for (const Json& entry : arrayOf(body, "$map")) {
      // An entry needs exactly two elements, so [[1]] raises. Both sides may be any value form,
      // nested ones included.
      if (entry.type != Json::Type::Array || entry.items.size() != 2) throw JsonError("$map takes [key, value] pairs");
      map.set(valueFromJson(entry.items[0], registry), valueFromJson(entry.items[1], registry));
    }
    return Value::map(std::move(map));
  }
  if (form == "$list") {
    const Json* box = body.member("box");
    const Json* keys = body.member("keys");
    if (body.type != Json::Type::Object || box == nullptr || keys == nullptr || body.members.size() != 2) {
      throw JsonError("$list takes {\"box\":name,\"keys\":[..]}");
    }
    std::vector<Key> list;
    // Uses the same key rules as keyFromJson: integers and strings only.
    for (const Json& k : arrayOf(*keys, "keys")) list.push_back(keyFromJson(k));
    return Value(std::shared_ptr<TesselList>(std::make_shared<TesselListImpl>(registry, stringOf(*box, "box"), std::move(list))));
  }
  return objectFromJson(form, body, json);
}

}  // namespace tessel::tool

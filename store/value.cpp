/*
 * Gives Value, a variant tagged by Kind, its construction, checked access, text, equality and
 * hash, along with the insertion-ordered ValueMap and the defaults of Object. Scalars and strings
 * sit in the variant itself, while typed lists, lists and maps sit behind shared pointers to const
 * data. Readers go through accessors that throw TypeError on another kind. Equality and hash have
 * to change together, since ValueMap finds keys by hash once it outgrows its linear scan. The
 * destructor takes nested lists and maps apart with a work list instead of recursion.
 */
#include "store/value.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <typeinfo>

#include "store/errors.h"
#include "store/object/tessel_list.h"

namespace tessel {

namespace {

// The number of a Kind selects the variant alternative, so the enumerators and the alternatives
// must stay in the same order.
constexpr std::size_t index(Value::Kind k) { return static_cast<std::size_t>(k); }

const char* kindName(Value::Kind k) {
  switch (k) {
    case Value::Kind::Null: return "Null";
    case Value::Kind::Int: return "int";
    case Value::Kind::Double: return "double";
    case Value::Kind::Bool: return "bool";
    case Value::Kind::String: return "String";
    case Value::Kind::Bytes: return "Uint8List";
    case Value::Kind::IntList: return "List<int>";
    case Value::Kind::DoubleList: return "List<double>";
    case Value::Kind::BoolList: return "List<bool>";
    case Value::Kind::StringList: return "List<String>";
    case Value::Kind::List: return "List<dynamic>";
    case Value::Kind::Map: return "Map<dynamic, dynamic>";
    case Value::Kind::TesselList: return "TesselList";
    case Value::Kind::Object: return "Object";
  }
  return "?";
}

std::string doubleText(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  // Whole numbers keep one decimal to stay distinct from ints: 3 gives "3.0". The bound limits the
  // text to 21 digits before the point, which fits the buffer; 1e21 itself falls through and gives
  // "1e+21".
  if (d == std::trunc(d) && std::fabs(d) < 1e21) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", d);
    return buf;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", d);
  // Prefer the shortest text that reads back as the same double.
  for (int precision = 1; precision <= 17; ++precision) {
    char shorter[64];
    std::snprintf(shorter, sizeof shorter, "%.*g", precision, d);
    // 0.1 already passes at precision 1, while 0.1 + 0.2 needs all 17 digits and gives
    // 0.30000000000000004. Seventeen digits identify any finite double.
    if (std::strtod(shorter, nullptr) == d) return shorter;
  }
  return buf;
}

template <class Seq, class F>
std::string joinList(const Seq& seq, F&& text) {
  std::string out = "[";
  bool first = true;
  for (const auto& e : seq) {
    if (!first) out += ", ";
    first = false;
    out += text(e);
  }
  return out + "]";
}

// The result depends on the order of the calls, which suits sequences: [1, 2] and [2, 1] are mixed
// differently.
inline void combine(std::size_t& seed, std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

}  // namespace

// Hashes by address. A type whose equals() accepts distinct instances needs a hash() that agrees
// with it, or an indexed ValueMap misses equal keys.
std::size_t Object::hash() const { return std::hash<const void*>{}(this); }
std::string Object::toString() const { return "Instance of '" + typeName() + "'"; }
std::string Object::typeName() const { return typeid(*this).name(); }

ValueMap::ValueMap(std::initializer_list<std::pair<Value, Value>> entries) {
  for (const auto& [k, v] : entries) set(k, v);
}

// Returns entries_.size() when the key is absent. Small maps are scanned and ignore `hash`; larger
// ones look up the positions filed under it and confirm each by equality, since different keys may
// share a hash.
std::size_t ValueMap::positionOf(const Value& key, std::size_t hash) const {
  if (entries_.size() <= kScanUpTo) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].first == key) return i;
    }
    return entries_.size();
  }
  const auto [first, last] = index_.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    if (entries_[it->second].first == key) return it->second;
  }
  return entries_.size();
}

void ValueMap::set(Value key, Value value) {
  // At exactly kScanUpTo entries the lookup still scans, but an append then creates the index and
  // needs this hash. It has to be taken before the key is moved away.
  const std::size_t hash = entries_.size() >= kScanUpTo ? key.hash() : 0;
  const std::size_t at = positionOf(key, hash);
  if (at < entries_.size()) {
    // The old key and its position stay, so iteration follows the order of first insertion.
    entries_[at].second = std::move(value);
    return;
  }
  entries_.emplace_back(std::move(key), std::move(value));
  if (entries_.size() == kScanUpTo + 1) {
    index_.reserve(entries_.capacity());
    // The map has just outgrown scanning, so all earlier entries are indexed here. The loop leaves
    // out the newest, which the next statement files under its ready hash; with a limit of 8, the
    // ninth entry triggers this for positions 0 to 7.
    for (std::size_t i = 0; i + 1 < entries_.size(); ++i) index_.emplace(entries_[i].first.hash(), i);
  }
  if (entries_.size() > kScanUpTo) index_.emplace(hash, entries_.size() - 1);
}

const Value* ValueMap::find(const Value& key) const {
  const std::size_t at = positionOf(key, entries_.size() > kScanUpTo ? key.hash() : 0);
  return at < entries_.size() ? &entries_[at].second : nullptr;
}

// Order counts: maps with the same pairs inserted in a different order are unequal. Value::hash()
// also mixes entries in order.
bool ValueMap::operator==(const ValueMap& other) const { return entries_ == other.entries_; }

namespace {
// Set while a destructor takes nested values apart, so that the values it destroys do not start
// over on their own.
thread_local bool tDismantling = false;
}  // namespace

// True only for the last holder of a list or map. The null test makes a value whose pointer was
// moved out count as owning nothing.
bool Value::ownsNested() const noexcept {
  if (const auto* list = std::get_if<index(Kind::List)>(&v_)) return *list && list->use_count() == 1;
  if (const auto* map = std::get_if<index(Kind::Map)>(&v_)) return *map && map->use_count() == 1;
  return false;
}

void Value::releaseNested(std::vector<Value>& pending) noexcept {
  // Only the sole owner gets here (ownsNested), so changing the shared elements is safe: nobody
  // else can see them.
  const auto take = [&pending](const Value& element) {
    // Leaves, and containers that others still hold, stay behind and end with their parent; only
    // children that would recurse are queued.
    if (element.ownsNested()) pending.push_back(std::move(const_cast<Value&>(element)));
  };
  if (auto* list = std::get_if<index(Kind::List)>(&v_)) {
    for (const Value& element : **list) take(element);
  } else if (auto* map = std::get_if<index(Kind::Map)>(&v_)) {
    for (const auto& [key, value] : **map) {
      take(key);
      take(value);
    }
  }
}

// Keeps stack use flat however deep the nesting. For [[[1]]], the middle list moves to `pending`;
// popping it queues [1] before the emptied middle list is freed, and [1] then queues nothing.
Value::~Value() {
  if (tDismantling || !ownsNested()) return;
  tDismantling = true;
  std::vector<Value> pending;
  releaseNested(pending);
  while (!pending.empty()) {
    Value last = std::move(pending.back());
    pending.pop_back();
    last.releaseNested(pending);
  }
  // Must be lowered before v_ is destroyed, which happens after this body. In [a, a] both elements
  // share one list and are skipped above; the second becomes its sole owner during that
  // destruction and can then dismantle it.
  tDismantling = false;
}

// A null pointer leaves v_ in its default state instead of storing an empty Object, because
// typeName(), toString() and hash() dereference without a test.
Value::Value(std::shared_ptr<Object> object) {
  if (object) v_.emplace<index(Kind::Object)>(std::move(object));
}

Value::Value(std::shared_ptr<TesselList> list) {
  if (list) v_.emplace<index(Kind::TesselList)>(std::move(list));
}

Value Value::bytes(Bytes v) {
  Value out;
  out.v_.emplace<index(Kind::Bytes)>(std::make_shared<const Bytes>(std::move(v)));
  return out;
}
Value Value::intList(std::vector<std::int64_t> v) {
  Value out;
  out.v_.emplace<index(Kind::IntList)>(std::make_shared<const std::vector<std::int64_t>>(std::move(v)));
  return out;
}
Value Value::doubleList(std::vector<double> v) {
  Value out;
  out.v_.emplace<index(Kind::DoubleList)>(std::make_shared<const std::vector<double>>(std::move(v)));
  return out;
}
Value Value::boolList(std::vector<bool> v) {
  Value out;
  out.v_.emplace<index(Kind::BoolList)>(std::make_shared<const std::vector<bool>>(std::move(v)));
  return out;
}
Value Value::stringList(std::vector<std::string> v) {
  Value out;
  out.v_.emplace<index(Kind::StringList)>(std::make_shared<const std::vector<std::string>>(std::move(v)));
  return out;
}
// Elements must exist before the list does, so lists and maps alone cannot form a cycle and the
// recursive toString(), == and hash() come to an end.
Value Value::list(std::vector<Value> v) {
  Value out;
  out.v_.emplace<index(Kind::List)>(std::make_shared<const std::vector<Value>>(std::move(v)));
  return out;
}
Value Value::map(ValueMap v) {
  Value out;
  out.v_.emplace<index(Kind::Map)>(std::make_shared<const ValueMap>(std::move(v)));
  return out;
}

namespace {
[[noreturn]] void wrongKind(const Value& v, const char* wanted) {
  throw TypeError("type '" + v.typeName() + "' is not a subtype of type '" + wanted + "'");
}
}  // namespace

// The kind is tested first, so std::get cannot fail. Nothing is converted: asDouble() on an int
// throws "type 'int' is not a subtype of type 'double'".
#define TESSEL_ACCESSOR(Ret, name, K, wanted, expr)          \
  Ret Value::name() const {                                  \
    if (kind() != Kind::K) wrongKind(*this, wanted);         \
    const auto& held = std::get<index(Kind::K)>(v_);         \
    return expr;                                             \
  }

TESSEL_ACCESSOR(std::int64_t, asInt, Int, "int", held)
TESSEL_ACCESSOR(double, asDouble, Double, "double", held)
TESSEL_ACCESSOR(bool, asBool, Bool, "bool", held)
TESSEL_ACCESSOR(const std::string&, asString, String, "String", held)
TESSEL_ACCESSOR(const Bytes&, asBytes, Bytes, "Uint8List", *held)
TESSEL_ACCESSOR(const std::vector<std::int64_t>&, asIntList, IntList, "List<int>", *held)
TESSEL_ACCESSOR(const std::vector<double>&, asDoubleList, DoubleList, "List<double>", *held)
TESSEL_ACCESSOR(const std::vector<bool>&, asBoolList, BoolList, "List<bool>", *held)
TESSEL_ACCESSOR(const std::vector<std::string>&, asStringList, StringList, "List<String>", *held)
TESSEL_ACCESSOR(const std::vector<Value>&, asList, List, "List<dynamic>", *held)
TESSEL_ACCESSOR(const ValueMap&, asMap, Map, "Map<dynamic, dynamic>", *held)
TESSEL_ACCESSOR(const std::shared_ptr<TesselList>&, asTesselList, TesselList, "TesselList", held)
TESSEL_ACCESSOR(const std::shared_ptr<Object>&, asObject, Object, "Object", held)

#undef TESSEL_ACCESSOR

std::string Value::typeName() const {
  if (kind() == Kind::Object) return asObject()->typeName();
  return kindName(kind());
}

std::string Value::toString() const {
  switch (kind()) {
    case Kind::Null: return "null";
    case Kind::Int: return std::to_string(asInt());
    case Kind::Double: return doubleText(asDouble());
    case Kind::Bool: return asBool() ? "true" : "false";
    // Strings are not quoted, so the string "1" and the int 1 give the same text.
    case Kind::String: return asString();
    case Kind::Bytes: return joinList(asBytes(), [](std::uint8_t b) { return std::to_string(b); });
    case Kind::IntList: return joinList(asIntList(), [](std::int64_t i) { return std::to_string(i); });
    case Kind::DoubleList: return joinList(asDoubleList(), doubleText);
    case Kind::BoolList: return joinList(asBoolList(), [](bool b) { return std::string(b ? "true" : "false"); });
    case Kind::StringList: return joinList(asStringList(), [](const std::string& s) { return s; });
    case Kind::List: return joinList(asList(), [](const Value& v) { return v.toString(); });
    case Kind::Map: {
      std::string out = "{";
      bool first = true;
      for (const auto& [k, v] : asMap()) {
        if (!first) out += ", ";
        first = false;
        out += k.toString() + ": " + v.toString();
      }
      return out + "}";
    }
    case Kind::TesselList: {
      const auto& list = *asTesselList();
      return "TesselList(" + list.boxName() + ", " + joinList(list.keys(), [](const Key& k) { return k.toString(); }) + ")";
    }
    case Kind::Object: return asObject()->toString();
  }
  return {};
}

bool Value::operator==(const Value& other) const {
  // Numbers of different kinds never match: int 1 is not equal to double 1.0.
  if (kind() != other.kind()) return false;
  switch (kind()) {
    case Kind::Null: return true;
    case Kind::Int: return asInt() == other.asInt();
    // NaN differs from itself, so a NaN key is never found in a ValueMap and each set() with one
    // appends an entry.
    case Kind::Double: return asDouble() == other.asDouble();
    case Kind::Bool: return asBool() == other.asBool();
    case Kind::String: return asString() == other.asString();
    case Kind::Bytes: return asBytes() == other.asBytes();
    case Kind::IntList: return asIntList() == other.asIntList();
    case Kind::DoubleList: return asDoubleList() == other.asDoubleList();
    case Kind::BoolList: return asBoolList() == other.asBoolList();
    case Kind::StringList: return asStringList() == other.asStringList();
    case Kind::List: return asList() == other.asList();
    case Kind::Map: return asMap() == other.asMap();
    case Kind::TesselList: {
      const auto& a = *asTesselList();
      const auto& b = *other.asTesselList();
      // Compares the box name and the keys, not the objects they refer to.
      return &a == &b || (a.boxName() == b.boxName() && a.keys() == b.keys());
    }
    case Kind::Object: return asObject() == other.asObject() || asObject()->equals(*other.asObject());
  }
  return false;
}

std::size_t Value::hash() const noexcept {
  // Starting from the kind gives an empty int list and an empty string list different hashes.
  std::size_t seed = v_.index();
  switch (kind()) {
    case Kind::Null: break;
    case Kind::Int: combine(seed, std::hash<std::int64_t>{}(asInt())); break;
    case Kind::Double: combine(seed, std::hash<double>{}(asDouble())); break;
    case Kind::Bool: combine(seed, asBool()); break;
    case Kind::String: combine(seed, std::hash<std::string>{}(asString())); break;
    case Kind::Bytes:
      for (auto b : asBytes()) combine(seed, b);
      break;
    case Kind::IntList:
      for (auto i : asIntList()) combine(seed, std::hash<std::int64_t>{}(i));
      break;
    case Kind::DoubleList:
      for (auto d : asDoubleList()) combine(seed, std::hash<double>{}(d));
      break;
    case Kind::BoolList:
      for (bool b : asBoolList()) combine(seed, b);
      break;
    case Kind::StringList:
      for (const auto& s : asStringList()) combine(seed, std::hash<std::string>{}(s));
      break;
    case Kind::List:
      for (const auto& v : asList()) combine(seed, v.hash());
      break;
    case Kind::Map:
      for (const auto& [k, v] : asMap()) {
        combine(seed, k.hash());
        combine(seed, v.hash());
      }
      break;
    // Leaves the keys out, which still agrees with equality because equal lists share a box name.
    // Lists of the same box collide and are told apart by ==.
    case Kind::TesselList: combine(seed, std::hash<std::string>{}(asTesselList()->boxName())); break;
    case Kind::Object: combine(seed, asObject()->hash()); break;
  }
  return seed;
}

}  // namespace tessel

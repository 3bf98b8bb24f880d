#pragma once
// Value: the dynamically typed value a box holds.
//
// Kinds: null, 64-bit integer, double, boolean, string (UTF-8), byte array, list of integers,
// list of doubles, list of booleans, list of strings, list of values, map from value to value
// (insertion order), TesselList, and objects handled by a registered type adapter.
//
// The kind a list was created with is part of the value: an empty list of integers stays a
// list of integers, and a list of values whose elements are all integers stays a list of values.
// Lists and maps are immutable once made and shared between copies, so copying a Value is cheap.
// Equality is deep for built-in kinds; objects compare with Object::equals (identity for records).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "store/object.h"

namespace tessel {

class TesselList;
class Value;

using Bytes = std::vector<std::uint8_t>;

// A map from value to value that keeps its entries in insertion order. Setting a key that is
// present replaces its value in place. Lookups and `set` take constant time on average (beyond a
// few entries the keys' positions are indexed by hash), so building or reading a map of n
// entries takes time linear in n.
class ValueMap {
 public:
  ValueMap() = default;
  ValueMap(std::initializer_list<std::pair<Value, Value>> entries);

  void set(Value key, Value value);
  void reserve(std::size_t entries);
  // The value under `key`, or nullptr.
  const Value* find(const Value& key) const;
  // Defined after Value: clang needs Value complete to instantiate the vector's members.
  std::size_t size() const noexcept;
  bool empty() const noexcept;
  const std::vector<std::pair<Value, Value>>& entries() const noexcept { return entries_; }
  std::vector<std::pair<Value, Value>>::const_iterator begin() const noexcept;
  std::vector<std::pair<Value, Value>>::const_iterator end() const noexcept;

  bool operator==(const ValueMap& other) const;

 private:
  // Up to this many entries a lookup compares every key; beyond, it goes through the index.
  static constexpr std::size_t kScanUpTo = 8;

  // The key's position, or size() when absent; `hash` is the key's hash once the map is indexed.
  std::size_t positionOf(const Value& key, std::size_t hash) const;

  std::vector<std::pair<Value, Value>> entries_;
  // Each key's hash to its position in entries_, once there are more than kScanUpTo entries.
  std::unordered_multimap<std::size_t, std::size_t> index_;
};

class Value {
 public:
  enum class Kind : std::uint8_t {
    Null,
    Int,
    Double,
    Bool,
    String,
    Bytes,
    IntList,
    DoubleList,
    BoolList,
    StringList,
    List,
    Map,
    TesselList,
    Object,
  };

  Value() noexcept = default;
  Value(std::nullptr_t) noexcept {}                                   // NOLINT
  Value(bool v) noexcept : v_(v) {}                                   // NOLINT
  Value(int v) noexcept : v_(static_cast<std::int64_t>(v)) {}         // NOLINT
  Value(long v) noexcept : v_(static_cast<std::int64_t>(v)) {}        // NOLINT
  Value(long long v) noexcept : v_(static_cast<std::int64_t>(v)) {}   // NOLINT
  Value(unsigned v) noexcept : v_(static_cast<std::int64_t>(v)) {}    // NOLINT
  Value(unsigned long v) noexcept : v_(static_cast<std::int64_t>(v)) {}       // NOLINT
  Value(unsigned long long v) noexcept : v_(static_cast<std::int64_t>(v)) {}  // NOLINT
  Value(double v) noexcept : v_(v) {}                                 // NOLINT
  Value(std::string v) : v_(std::move(v)) {}                          // NOLINT
  Value(std::string_view v) : v_(std::string(v)) {}                   // NOLINT
  Value(const char* v) : v_(std::string(v)) {}                        // NOLINT
  Value(std::shared_ptr<Object> object);                              // NOLINT: null gives null
  Value(std::shared_ptr<TesselList> list);                            // NOLINT: null gives null

  // Lists and maps that nest very deep are taken apart without recursion: no depth a program can
  // build exhausts the stack here.
  ~Value();
  Value(const Value&) = default;
  Value(Value&&) noexcept = default;
  Value& operator=(const Value&) = default;
  Value& operator=(Value&&) noexcept = default;

  static Value bytes(Bytes v);
  static Value intList(std::vector<std::int64_t> v);
  static Value doubleList(std::vector<double> v);
  static Value boolList(std::vector<bool> v);
  static Value stringList(std::vector<std::string> v);
  static Value list(std::vector<Value> v);
  static Value map(ValueMap v);

  Kind kind() const noexcept { return static_cast<Kind>(v_.index()); }
  bool isNull() const noexcept { return kind() == Kind::Null; }

  // Accessors raise TypeError when the value is of another kind.
  std::int64_t asInt() const;
  double asDouble() const;
  bool asBool() const;
  const std::string& asString() const;
  const Bytes& asBytes() const;
  const std::vector<std::int64_t>& asIntList() const;
  const std::vector<double>& asDoubleList() const;
  const std::vector<bool>& asBoolList() const;
  const std::vector<std::string>& asStringList() const;
  const std::vector<Value>& asList() const;
  const ValueMap& asMap() const;
  const std::shared_ptr<TesselList>& asTesselList() const;
  const std::shared_ptr<Object>& asObject() const;

  // The object as a T (T or derived from T), or nullptr when the value is not such an object.
  template <class T>
  std::shared_ptr<T> as() const {
    if (kind() != Kind::Object) return nullptr;
    return std::dynamic_pointer_cast<T>(std::get<static_cast<std::size_t>(Kind::Object)>(v_));
  }

  // The name of the kind, for messages ("int", "String", "List<int>", ...; objects give their
  // type name).
  std::string typeName() const;

  // Diagnostic text: null, 42, 1.5, true, text as is, [1, 2], {a: 1}, objects' own text form.
  std::string toString() const;

  bool operator==(const Value& other) const;
  std::size_t hash() const noexcept;

 private:
  // Whether this is a list or map that no other value shares.
  bool ownsNested() const noexcept;
  // Moves the lists and maps inside this one that nothing else shares to `pending`.
  void releaseNested(std::vector<Value>& pending) noexcept;

  std::variant<std::monostate, std::int64_t, double, bool, std::string,
               std::shared_ptr<const Bytes>, std::shared_ptr<const std::vector<std::int64_t>>,
               std::shared_ptr<const std::vector<double>>, std::shared_ptr<const std::vector<bool>>,
               std::shared_ptr<const std::vector<std::string>>, std::shared_ptr<const std::vector<Value>>,
               std::shared_ptr<const ValueMap>, std::shared_ptr<TesselList>, std::shared_ptr<Object>>
      v_;
};

inline void ValueMap::reserve(std::size_t entries) { entries_.reserve(entries); }
inline std::size_t ValueMap::size() const noexcept { return entries_.size(); }
inline bool ValueMap::empty() const noexcept { return entries_.empty(); }
inline std::vector<std::pair<Value, Value>>::const_iterator ValueMap::begin() const noexcept { return entries_.begin(); }
inline std::vector<std::pair<Value, Value>>::const_iterator ValueMap::end() const noexcept { return entries_.end(); }

struct ValueHash {
  std::size_t operator()(const Value& v) const noexcept { return v.hash(); }
};

}  // namespace tessel

#pragma once
// TesselList: a stored list of references to the entries of another box, by key.
//
// It is stored as the box name and the keys; its members are resolved through the store on
// first use (the box must be open then) and cached. Members whose keys the box no longer holds
// are skipped. Only read operations are offered; each one resolves the members first, so each
// may raise the resolution's TesselError.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "store/errors.h"
#include "store/key.h"
#include "store/value.h"

namespace tessel {

class TesselList {
 public:
  virtual ~TesselList() = default;

  // What is stored.
  virtual const std::string& boxName() const = 0;
  virtual const std::vector<Key>& keys() const = 0;

  // The resolved members, in stored key order. Raises TesselError when the box is not open.
  virtual const std::vector<Value>& members() = 0;

  std::size_t size() { return members().size(); }
  bool empty() { return members().empty(); }
  // RangeError when `index` is not below size().
  const Value& at(std::size_t index) {
    const auto& m = members();
    if (index >= m.size()) throw RangeError("Index out of range: " + std::to_string(index));
    return m[index];
  }
  // RangeError on an empty list.
  const Value& first() { return at(0); }
  const Value& last() {
    const auto& m = members();
    if (m.empty()) throw RangeError("No element");
    return m.back();
  }
  auto begin() { return members().cbegin(); }
  auto end() { return members().cend(); }

  bool contains(const Value& value) {
    for (const auto& member : members())
      if (member == value) return true;
    return false;
  }
  template <class Pred>
  std::optional<Value> firstWhere(Pred test) {
    for (const auto& member : members())
      if (test(member)) return member;
    return std::nullopt;
  }
  template <class Pred>
  std::vector<Value> where(Pred test) {
    std::vector<Value> out;
    for (const auto& member : members())
      if (test(member)) out.push_back(member);
    return out;
  }
  template <class F>
  auto map(F transform) {
    std::vector<std::decay_t<decltype(transform(std::declval<const Value&>()))>> out;
    for (const auto& member : members()) out.push_back(transform(member));
    return out;
  }
  // The members' text forms, separated by `separator`.
  std::string join(const std::string& separator = "") {
    std::string out;
    bool firstMember = true;
    for (const auto& member : members()) {
      if (!firstMember) out += separator;
      firstMember = false;
      out += member.toString();
    }
    return out;
  }
  // skip and take clamp to the list; sublist raises RangeError unless start <= end <= size().
  std::vector<Value> skip(std::size_t count) {
    const auto& m = members();
    return {m.begin() + static_cast<std::ptrdiff_t>(std::min(count, m.size())), m.end()};
  }
  std::vector<Value> take(std::size_t count) {
    const auto& m = members();
    return {m.begin(), m.begin() + static_cast<std::ptrdiff_t>(std::min(count, m.size()))};
  }
  std::vector<Value> sublist(std::size_t start, std::size_t end) {
    const auto& m = members();
    if (start > end || end > m.size()) {
      throw RangeError("Invalid sublist range: " + std::to_string(start) + ".." + std::to_string(end));
    }
    return {m.begin() + static_cast<std::ptrdiff_t>(start), m.begin() + static_cast<std::ptrdiff_t>(end)};
  }
  std::vector<Value> toList() { return members(); }
  std::unordered_set<Value, ValueHash> toSet() { return {members().begin(), members().end()}; }
  // The members viewed as records of type T; TypeError when one is not a T.
  template <class T>
  std::vector<std::shared_ptr<T>> cast() {
    std::vector<std::shared_ptr<T>> out;
    for (const auto& member : members()) {
      auto typed = member.as<T>();
      if (!typed) throw TypeError("type '" + member.typeName() + "' is not a subtype of the requested type");
      out.push_back(std::move(typed));
    }
    return out;
  }
};

}  // namespace tessel

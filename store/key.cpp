/*
 * Checks, prints and hashes a key, branching on integer or string.
 */
#include "store/key.h"

#include <functional>

namespace tessel {

bool Key::isStorable() const noexcept {
  if (isInt()) return asInt() >= 0 && asInt() <= kMaxInt;
  return asString().size() <= kMaxStringBytes;
}

std::string Key::toString() const { return isInt() ? std::to_string(asInt()) : asString(); }

std::size_t Key::hash() const noexcept {
  // The XOR touches string hashes only, since ^ binds tighter than ?:.
  return isInt() ? std::hash<std::int64_t>{}(asInt()) : std::hash<std::string>{}(asString()) ^ 0x9e3779b97f4a7c15ULL;
}

}  // namespace tessel

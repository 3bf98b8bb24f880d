#pragma once
// The key of a box entry: an integer or a string.
//
// A Key may hold any 64-bit integer and any string, so that lookups of odd keys simply miss;
// only integers from 0 to 4294967295 and strings of at most 255 UTF-8 bytes can be stored
// (`isStorable`, checked by the box before it makes a frame).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace tessel {

class Key {
 public:
  static constexpr std::int64_t kMaxInt = 0xFFFFFFFFLL;
  static constexpr std::size_t kMaxStringBytes = 255;

  Key(int v) : v_(static_cast<std::int64_t>(v)) {}              // NOLINT: keys read as literals
  Key(long v) : v_(static_cast<std::int64_t>(v)) {}             // NOLINT
  Key(long long v) : v_(static_cast<std::int64_t>(v)) {}        // NOLINT
  Key(unsigned v) : v_(static_cast<std::int64_t>(v)) {}         // NOLINT
  Key(unsigned long v) : v_(static_cast<std::int64_t>(v)) {}    // NOLINT
  Key(unsigned long long v) : v_(static_cast<std::int64_t>(v)) {}  // NOLINT
  Key(std::string v) : v_(std::move(v)) {}                      // NOLINT
  Key(std::string_view v) : v_(std::string(v)) {}               // NOLINT
  Key(const char* v) : v_(std::string(v)) {}                    // NOLINT

  bool isInt() const noexcept { return v_.index() == 0; }
  bool isString() const noexcept { return v_.index() == 1; }
  std::int64_t asInt() const { return std::get<0>(v_); }
  const std::string& asString() const { return std::get<1>(v_); }

  // Whether the key fits the on-disk key encoding.
  bool isStorable() const noexcept;

  // The integer in decimal, or the string itself.
  std::string toString() const;

  bool operator==(const Key& other) const = default;
  std::size_t hash() const noexcept;

 private:
  std::variant<std::int64_t, std::string> v_;
};

struct KeyHash {
  std::size_t operator()(const Key& k) const noexcept { return k.hash(); }
};

}  // namespace tessel

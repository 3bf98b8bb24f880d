#pragma once
// The one little-endian byte codec of the drawing formats (display lists, text blocks, shaping
// messages): fixed-size numbers as they are, strings and lists as a uint32 count followed by
// their elements. ByteReader throws DecodeError on anything it cannot read as written, so a
// malformed message fails loudly instead of being misread, and a count is checked against the
// bytes that remain before anything is allocated for it.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace gfx {

class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ByteWriter {
 public:
  ByteWriter() = default;
  // Appends to `out` (a display list grows one buffer over many operations).
  explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(&out) {}

  template <class T>
    requires std::is_arithmetic_v<T>
  void put(T value) {
    std::uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(raw, raw + sizeof(T));
    append(raw, sizeof(T));
  }
  void putCount(std::size_t count) { put(static_cast<std::uint32_t>(count)); }
  void putString(std::string_view text) {
    putCount(text.size());
    append(text.data(), text.size());
  }

  const std::vector<std::uint8_t>& bytes() const { return out_ != nullptr ? *out_ : own_; }
  std::vector<std::uint8_t> take() { return std::move(buffer()); }

 private:
  std::vector<std::uint8_t>& buffer() { return out_ != nullptr ? *out_ : own_; }
  // Grows and copies rather than inserting: GCC 12 at -O3 misreads a small insert into an empty
  // vector as an overflow.
  void append(const void* data, std::size_t size) {
    auto& out = buffer();
    const std::size_t at = out.size();
    out.resize(at + size);
    if (size != 0) std::memcpy(out.data() + at, data, size);
  }

  std::vector<std::uint8_t> own_;
  std::vector<std::uint8_t>* out_ = nullptr;  // the caller's buffer, when appending to one
};

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  template <class T>
    requires std::is_arithmetic_v<T>
  T get() {
    need(sizeof(T));
    std::uint8_t raw[sizeof(T)];
    std::memcpy(raw, bytes_.data() + pos_, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(raw, raw + sizeof(T));
    pos_ += sizeof(T);
    T value;
    std::memcpy(&value, raw, sizeof(T));
    return value;
  }

  // A count of elements that take at least `each` bytes apiece: a count the remaining bytes
  // cannot hold fails here, before the caller reserves anything for it.
  std::uint32_t getCount(std::size_t each) {
    const auto count = get<std::uint32_t>();
    need(static_cast<std::size_t>(count) * each);
    return count;
  }
  std::string getString() {
    const auto size = getCount(1);
    std::string text(reinterpret_cast<const char*>(bytes_.data() + pos_), size);
    pos_ += size;
    return text;
  }
  // An enumerator stored as one byte; values past `last` fail.
  template <class E>
    requires std::is_enum_v<E>
  E getEnum(E last) {
    const auto value = get<std::uint8_t>();
    if (value > static_cast<std::uint8_t>(last)) throw DecodeError("bad enumeration value");
    return static_cast<E>(value);
  }

  bool atEnd() const { return pos_ == bytes_.size(); }
  std::size_t position() const { return pos_; }
  // For messages that must be read whole.
  void expectEnd() const {
    if (!atEnd()) throw DecodeError("message has trailing bytes");
  }

 private:
  void need(std::size_t size) const {
    if (bytes_.size() - pos_ < size) throw DecodeError("message ends early");
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

}  // namespace gfx

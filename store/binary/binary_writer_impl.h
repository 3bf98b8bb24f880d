#pragma once
// BinaryWriterImpl: lays out values, keys and whole frames in the store's encoding, in one
// growable byte buffer in memory. The file backend makes one writer per batch of frames and
// hands toBytes() to the file; a writer that raised is abandoned, never written out.
//
// Growth: when a write does not fit, the buffer is replaced by one whose length is the smallest
// power of two at least twice the bytes then needed (a 4096-byte buffer holding 4090 bytes that
// must take 10 more becomes 16384 bytes), so appends are amortised constant time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "store/binary/binary_writer.h"
#include "store/binary/frame.h"
#include "store/key.h"
#include "store/registry/type_registry.h"

namespace tessel {

class BinaryWriterImpl final : public BinaryWriter {
 public:
  static constexpr std::size_t kInitialBufferSize = 4096;

  explicit BinaryWriterImpl(const TypeRegistry& registry);

  void writeByte(int n) override;
  void writeUint32(std::uint32_t n) override;
  void writeInt(std::int64_t n) override;
  void writeDouble(double d) override;
  void writeBool(bool b) override;
  void writeString(std::string_view s, bool writeByteCount = true) override;

  void writeByteList(const Bytes& bytes) override;
  void writeIntList(const std::vector<std::int64_t>& list) override;
  void writeDoubleList(const std::vector<double>& list) override;
  void writeBoolList(const std::vector<bool>& list) override;
  void writeStringList(const std::vector<std::string>& list) override;
  void writeList(const std::vector<Value>& list) override;
  void writeMap(const ValueMap& map) override;
  // The member count, the box name (length in characters as one byte, then each character's
  // low 8 bits) and each key. A name longer than 255 characters raises ArgumentError.
  void writeTesselList(const TesselList& list) override;

  // The tag is chosen by the value's kind, so the kind a list was created with decides: an
  // empty list of integers is tag 6, a list of values holding only integers is tag 10. Values
  // nested deeper than kMaxNesting levels raise ArgumentError: no reader would take them back.
  void write(const Value& value) override;

  // Kind 0 and the integer as uint32, or kind 1, the UTF-8 byte count as one byte and the
  // bytes. Keys that do not fit (an integer outside 0..4294967295, a string over 255 UTF-8
  // bytes) raise ArgumentError rather than being cut to their low bits.
  void writeKey(const Key& key);

  // Appends one frame: its length, key, value (none for a deletion) and the CRC-32 of all
  // that. Returns the frame's length. When the value cannot be written, the error passes out
  // and the writer holds a partial frame.
  std::uint32_t writeFrame(const Frame& frame);

  // The bytes written so far, without copying; valid until the next write.
  std::span<const std::uint8_t> toBytes() const noexcept { return {buffer_.get(), offset_}; }
  std::size_t size() const noexcept { return offset_; }
  std::size_t capacity() const noexcept { return capacity_; }

  // Overwrites four bytes already written, at `at`, with `n` little-endian.
  void overwriteUint32(std::size_t at, std::uint32_t n) noexcept;

  // Drops everything after the first `size` bytes, such as the partial frame a failed write
  // left behind, so that the writer can go on from there.
  void rewind(std::size_t size) noexcept;

 private:
  void _reserveBytes(std::size_t count);
  void _increaseBufferSize(std::size_t count);
  void _addBytes(const std::uint8_t* bytes, std::size_t count);
  // Stores without reserving: callers reserved the whole payload first.
  void putUint32(std::uint32_t n) noexcept;
  void putDouble(double d) noexcept;
  void writeCount(std::size_t count);
  void writeUtf8(std::string_view s, bool writeByteCount);

  const TypeRegistry& registry_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t capacity_;
  std::size_t offset_ = 0;
  // How many values `write` is inside of.
  std::size_t depth_ = 0;
};

}  // namespace tessel

/*
 * Appends tagged values, keys and checksummed frames to one buffer, where offset_ marks both the
 * end of the written bytes and the place of the next. Writers reserve room first, then store
 * through _addBytes or the unchecked putUint32 and putDouble. write puts down a tag and dispatches
 * on the kind; lists and maps call back into it, and depth_ bounds that recursion. An error can
 * leave bytes behind, which rewind removes.
 */
#include "store/binary/binary_writer_impl.h"

#include <bit>
#include <cstring>
#include <limits>

#include "store/binary/utf8.h"
#include "store/crypto/crc32.h"
#include "store/errors.h"
#include "store/object/tessel_list.h"
#include "store/binary/value_tags.h"

namespace tessel {

BinaryWriterImpl::BinaryWriterImpl(const TypeRegistry& registry)
    : registry_(registry),
      buffer_(new std::uint8_t[kInitialBufferSize]),
      capacity_(kInitialBufferSize) {}

// The subtraction cannot wrap because offset_ does not exceed capacity_, whereas offset_ + count
// might overflow.
void BinaryWriterImpl::_reserveBytes(std::size_t count) {
  if (capacity_ - offset_ < count) _increaseBufferSize(count);
}

void BinaryWriterImpl::_increaseBufferSize(std::size_t count) {
  // The smallest power of two that is at least twice the bytes needed.
  std::uint64_t size = 2 * (static_cast<std::uint64_t>(offset_) + count);
  // Taking 1 off first keeps an exact power of two as it is: 16384 becomes 16383 and ends at 16384
  // again, not 32768. The shifts then set every bit below the highest one, so 8200 goes to 8199,
  // 16383 and finally 16384.
  size -= 1;
  size |= size >> 1;
  size |= size >> 2;
  size |= size >> 4;
  size |= size >> 8;
  size |= size >> 16;
  size |= size >> 32;
  size += 1;
  std::unique_ptr<std::uint8_t[]> grown(new std::uint8_t[size]);
  // Must run before buffer_ is replaced, since that frees the old bytes.
  if (offset_ > 0) std::memcpy(grown.get(), buffer_.get(), offset_);
  buffer_ = std::move(grown);
  capacity_ = static_cast<std::size_t>(size);
}

// `bytes` must not point into buffer_: growing would free the source before the copy.
void BinaryWriterImpl::_addBytes(const std::uint8_t* bytes, std::size_t count) {
  _reserveBytes(count);
  if (count > 0) std::memcpy(buffer_.get() + offset_, bytes, count);
  offset_ += count;
}

void BinaryWriterImpl::putUint32(std::uint32_t n) noexcept {
  std::uint8_t* p = buffer_.get() + offset_;
  p[0] = static_cast<std::uint8_t>(n);
  p[1] = static_cast<std::uint8_t>(n >> 8);
  p[2] = static_cast<std::uint8_t>(n >> 16);
  p[3] = static_cast<std::uint8_t>(n >> 24);
  offset_ += 4;
}

void BinaryWriterImpl::putDouble(double d) noexcept {
  const auto bits = std::bit_cast<std::uint64_t>(d);
  std::uint8_t* p = buffer_.get() + offset_;
  // Lowest byte first on any host: 1.0 has the bits 3FF0000000000000 and ends in F0 3F.
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  offset_ += 8;
}

void BinaryWriterImpl::writeByte(int n) {
  _reserveBytes(1);
  buffer_[offset_++] = static_cast<std::uint8_t>(n);
}

void BinaryWriterImpl::writeUint32(std::uint32_t n) {
  _reserveBytes(4);
  putUint32(n);
}

void BinaryWriterImpl::writeInt(std::int64_t n) { writeDouble(static_cast<double>(n)); }

void BinaryWriterImpl::writeDouble(double d) {
  _reserveBytes(8);
  putDouble(d);
}

void BinaryWriterImpl::writeBool(bool b) { writeByte(b ? 1 : 0); }

void BinaryWriterImpl::writeCount(std::size_t count) {
  if (count > std::numeric_limits<std::uint32_t>::max()) {
    throw RangeError("Cannot write " + std::to_string(count) + " elements: at most 4294967295 fit.");
  }
  writeUint32(static_cast<std::uint32_t>(count));
}

void BinaryWriterImpl::writeUtf8(std::string_view s, bool writeByteCount) {
  // Text that would not decode must never reach a file: the box could not be opened again.
  utf8::require(s);
  if (writeByteCount) writeCount(s.size());
  _addBytes(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

void BinaryWriterImpl::writeString(std::string_view s, bool writeByteCount) { writeUtf8(s, writeByteCount); }

void BinaryWriterImpl::writeByteList(const Bytes& bytes) {
  writeCount(bytes.size());
  _addBytes(bytes.data(), bytes.size());
}

void BinaryWriterImpl::writeIntList(const std::vector<std::int64_t>& list) {
  writeCount(list.size());
  // One reservation covers the whole list, which is what lets the loop store without checks.
  _reserveBytes(list.size() * 8);
  for (std::int64_t n : list) putDouble(static_cast<double>(n));
}

void BinaryWriterImpl::writeDoubleList(const std::vector<double>& list) {
  writeCount(list.size());
  _reserveBytes(list.size() * 8);
  for (double d : list) putDouble(d);
}

void BinaryWriterImpl::writeBoolList(const std::vector<bool>& list) {
  writeCount(list.size());
  _reserveBytes(list.size());
  for (bool b : list) buffer_[offset_++] = b ? 1 : 0;
}

void BinaryWriterImpl::writeStringList(const std::vector<std::string>& list) {
  writeCount(list.size());
  for (const auto& s : list) writeUtf8(s, true);
}

void BinaryWriterImpl::writeList(const std::vector<Value>& list) {
  writeCount(list.size());
  for (const auto& v : list) write(v);
}

void BinaryWriterImpl::writeMap(const ValueMap& map) {
  writeCount(map.size());
  for (const auto& [key, value] : map) {
    write(key);
    write(value);
  }
}

void BinaryWriterImpl::writeTesselList(const TesselList& list) {
  // Decoded so that the limit and the length byte count characters: a lone e acute, two bytes in
  // UTF-8, is written as 01 E9.
  const std::u32string name = utf8::decode(list.boxName());
  if (name.size() > 255) {
    throw ArgumentError("Cannot write a TesselList of box \"" + list.boxName() +
                        "\": box names of more than 255 characters do not fit.");
  }
  writeCount(list.keys().size());
  writeByte(static_cast<int>(name.size()));
  _reserveBytes(name.size());
  for (char32_t c : name) buffer_[offset_++] = static_cast<std::uint8_t>(c);
  for (const Key& key : list.keys()) writeKey(key);
}

void BinaryWriterImpl::overwriteUint32(std::size_t at, std::uint32_t n) noexcept {
  const std::size_t end = offset_;
  offset_ = at;
  putUint32(n);
  offset_ = end;
}

// A size beyond the end changes nothing. Call it only between writes: inside write, say from an
// adapter, zeroing depth_ would make the pending Nesting destructors take it below zero.
void BinaryWriterImpl::rewind(std::size_t size) noexcept {
  if (size < offset_) offset_ = size;
  depth_ = 0;
}

void BinaryWriterImpl::write(const Value& value) {
  // The outermost value sees depth_ 0, so exactly kMaxNesting levels pass.
  if (depth_ >= kMaxNesting) {
    throw ArgumentError("Cannot write values nested deeper than " + std::to_string(kMaxNesting) +
                        " levels: they could not be read back.");
  }
  // The destructor undoes the increment on each return below and when an exception passes, so a
  // failed write uses up no levels for the next.
  struct Nesting {
    std::size_t& depth;
    explicit Nesting(std::size_t& d) : depth(d) { ++depth; }
    ~Nesting() { --depth; }
  } nesting(depth_);
  switch (value.kind()) {
    case Value::Kind::Null: writeByte(tags::kNull); return;
    case Value::Kind::Int:
      writeByte(tags::kInt);
      writeInt(value.asInt());
      return;
    case Value::Kind::Double:
      writeByte(tags::kDouble);
      writeDouble(value.asDouble());
      return;
    case Value::Kind::Bool:
      writeByte(tags::kBool);
      writeBool(value.asBool());
      return;
    case Value::Kind::String:
      writeByte(tags::kString);
      writeString(value.asString());
      return;
    case Value::Kind::TesselList:
      writeByte(tags::kTesselList);
      writeTesselList(*value.asTesselList());
      return;
    case Value::Kind::Bytes:
      writeByte(tags::kByteList);
      writeByteList(value.asBytes());
      return;
    case Value::Kind::IntList:
      writeByte(tags::kIntList);
      writeIntList(value.asIntList());
      return;
    case Value::Kind::DoubleList:
      writeByte(tags::kDoubleList);
      writeDoubleList(value.asDoubleList());
      return;
    case Value::Kind::BoolList:
      writeByte(tags::kBoolList);
      writeBoolList(value.asBoolList());
      return;
    case Value::Kind::StringList:
      writeByte(tags::kStringList);
      writeStringList(value.asStringList());
      return;
    case Value::Kind::List:
      writeByte(tags::kList);
      writeList(value.asList());
      return;
    case Value::Kind::Map:
      writeByte(tags::kMap);
      writeMap(value.asMap());
      return;
    case Value::Kind::Object: break;
  }
  // Looked up before the tag is stored, so an unknown type adds no bytes itself. The adapter
  // writes through this same writer, so values it passes to write count as nested.
  const ResolvedAdapter* resolved = registry_.findAdapterForValue(value);
  if (!resolved) {
    throw TesselError("Cannot write, unknown type: " + value.typeName() + ". Did you forget to register an adapter?");
  }
  writeByte(resolved->typeId());
  resolved->adapter().write(*this, value);
}

void BinaryWriterImpl::writeKey(const Key& key) {
  if (key.isString()) {
    const std::string& s = key.asString();
    // Both checks precede the first store, so a refused key leaves the buffer as it was.
    if (s.size() > Key::kMaxStringBytes) {
      throw ArgumentError("String keys must be at most 255 UTF-8 bytes long: \"" + s.substr(0, 32) + "...\"");
    }
    utf8::require(s);
    _reserveBytes(2 + s.size());
    buffer_[offset_++] = 1;
    buffer_[offset_++] = static_cast<std::uint8_t>(s.size());
    _addBytes(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    return;
  }
  const std::int64_t n = key.asInt();
  // Without this the cast below would turn -1 into 4294967295 and 4294967296 into 0, the encodings
  // of other keys.
  if (n < 0 || n > Key::kMaxInt) {
    throw ArgumentError("Integer keys must be between 0 and 4294967295: " + std::to_string(n));
  }
  _reserveBytes(5);
  buffer_[offset_++] = 0;
  putUint32(static_cast<std::uint32_t>(n));
}

std::uint32_t BinaryWriterImpl::writeFrame(const Frame& frame) {
  // An index, not a pointer, because writing the key or value may replace the buffer.
  const std::size_t start = offset_;
  _reserveBytes(4);
  offset_ += 4;
  writeKey(frame.key);
  if (!frame.deleted) write(frame.value);
  // Counts the length field itself and the checksum still to come: deleting key 5 takes 4 + 5 + 4
  // = 13 bytes.
  const std::size_t length = offset_ - start + 4;
  if (length > std::numeric_limits<std::uint32_t>::max()) {
    throw RangeError("Cannot write a frame of " + std::to_string(length) + " bytes: at most 4294967295 fit.");
  }
  const std::size_t end = offset_;
  offset_ = start;
  putUint32(static_cast<std::uint32_t>(length));
  offset_ = end;
  // Must come after the length is filled in, because the checksum covers it too.
  const std::uint32_t crc = Crc32::compute(buffer_.get(), start, end - start);
  writeUint32(crc);
  return static_cast<std::uint32_t>(length);
}

}  // namespace tessel

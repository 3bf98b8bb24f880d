/*
 * Turns the store's bytes back into keys, values and whole frames by moving one offset through a
 * borrowed buffer, never past a limit. The take functions for numbers do no check of their own, so
 * that a list can check its whole payload once and then decode element by element. Values are read
 * recursively: read picks a payload reader by tag, and lists, maps and adapters call back into it,
 * all levels sharing the offset, limit, depth and reserved memory. readFrame checks length and
 * checksum before it narrows the limit to the payload and decodes it.
 */
#include "store/binary/binary_reader_impl.h"

#include <bit>
#include <cmath>
#include <limits>

#include "store/binary/utf8.h"
#include "store/binary/value_tags.h"
#include "store/crypto/crc32.h"
#include "store/errors.h"
#include "store/object/tessel_list_impl.h"

namespace tessel {

BinaryReaderImpl::BinaryReaderImpl(const std::uint8_t* data, std::size_t size, TypeRegistry& registry)
    : buffer_(data), bufferLength_(size), registry_(registry), limit_(size) {}

void BinaryReaderImpl::_requireBytes(std::size_t n) const {
  // Subtracting cannot wrap, as offset_ stays at or below limit_; comparing offset_ + n with
  // limit_ could overflow for a huge n.
  if (limit_ - offset_ < n) throw RangeError(kNotEnoughBytes);
}

void BinaryReaderImpl::_limitAvailableBytes(std::size_t n) {
  _requireBytes(n);
  limit_ = offset_ + n;
}

// Goes back to the end of the buffer, not to an earlier limit, so limited stretches cannot be
// nested.
void BinaryReaderImpl::_resetLimit() { limit_ = bufferLength_; }

// Joins four bytes, lowest first: 78 56 34 12 gives 0x12345678 on any host and at any alignment.
// It checks nothing, so the caller must know that at + 4 lies within the buffer.
std::uint32_t BinaryReaderImpl::peekUint32(std::size_t at) const noexcept {
  const std::uint8_t* p = buffer_ + at;
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

double BinaryReaderImpl::takeDouble() noexcept {
  std::uint64_t bits = 0;
  // Starts at the last byte because the lowest is stored first: 00 00 00 00 00 00 F0 3F becomes
  // 0x3FF0000000000000, which is 1.0. The caller has already checked the eight bytes.
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | buffer_[offset_ + static_cast<std::size_t>(i)];
  offset_ += 8;
  return std::bit_cast<double>(bits);
}

std::int64_t BinaryReaderImpl::takeInt() {
  const double d = takeDouble();
  if (!std::isfinite(d)) {
    throw FormatError(std::string("Cannot read ") + (std::isnan(d) ? "NaN" : d > 0 ? "Infinity" : "-Infinity") +
                      " as an integer.");
  }
  // Writing the largest 64-bit integers rounds them up to 2^63, just outside the range:
  // saturating brings them back instead of overflowing.
  constexpr double kTwo63 = 9223372036854775808.0;
  if (d >= kTwo63) return std::numeric_limits<std::int64_t>::max();
  // -2^63 is itself a double and a valid integer, so it passes on to the cast; 2^63 does not fit,
  // hence >= above and < here.
  if (d < -kTwo63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);  // truncates toward zero
}

std::string BinaryReaderImpl::takeString(std::size_t byteCount) {
  _requireBytes(byteCount);
  const std::uint8_t* start = buffer_ + offset_;
  utf8::require(start, byteCount);
  offset_ += byteCount;
  return std::string(reinterpret_cast<const char*>(start), byteCount);
}

void BinaryReaderImpl::skip(std::size_t n) {
  _requireBytes(n);
  offset_ += n;
}

std::uint8_t BinaryReaderImpl::readByte() {
  _requireBytes(1);
  return buffer_[offset_++];
}

std::uint32_t BinaryReaderImpl::readUint32() {
  _requireBytes(4);
  const std::uint32_t n = peekUint32(offset_);
  offset_ += 4;
  return n;
}

std::int64_t BinaryReaderImpl::readInt() {
  _requireBytes(8);
  return takeInt();
}

double BinaryReaderImpl::readDouble() {
  _requireBytes(8);
  return takeDouble();
}

bool BinaryReaderImpl::readBool() { return readByte() != 0; }

std::string BinaryReaderImpl::readString() { return takeString(readUint32()); }

std::string BinaryReaderImpl::readString(std::uint32_t byteCount) { return takeString(byteCount); }

Bytes BinaryReaderImpl::readByteList() {
  const std::uint32_t count = readUint32();
  _requireBytes(count);
  Bytes bytes(buffer_ + offset_, buffer_ + offset_ + count);
  offset_ += count;
  return bytes;
}

std::vector<std::int64_t> BinaryReaderImpl::readIntList() {
  const std::uint32_t count = readUint32();
  // Widened before multiplying: in 32 bits a count of 536870912 times 8 would wrap to 0 and pass
  // the check.
  _requireBytes(static_cast<std::size_t>(count) * 8);
  std::vector<std::int64_t> list;
  list.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) list.push_back(takeInt());
  return list;
}

std::vector<double> BinaryReaderImpl::readDoubleList() {
  const std::uint32_t count = readUint32();
  _requireBytes(static_cast<std::size_t>(count) * 8);
  std::vector<double> list;
  list.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) list.push_back(takeDouble());
  return list;
}

std::vector<bool> BinaryReaderImpl::readBoolList() {
  const std::uint32_t count = readUint32();
  _requireBytes(count);
  std::vector<bool> list;
  list.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) list.push_back(buffer_[offset_++] != 0);
  return list;
}

// The readers below check element by element as they go. What they reserve up front for a
// stored count takes no more memory than the bytes that remain, less what the lists and maps
// they are inside have reserved already: those reservations wait for the same bytes. A crafted
// count therefore never reserves more than the input is long, at all levels of nesting together;
// a list longer than its reservation grows as it is read, element by element, each of which the
// input really holds.
std::size_t BinaryReaderImpl::reserveFor(std::uint32_t count, std::size_t elementSize) {
  // With 100 bytes available, 40 already reserved and 24-byte elements, room is 60 / 24 = 2: a
  // count of 5 reserves 2 and raises reserved_ to 88.
  const std::size_t available = availableBytes();
  // Available bytes shrink as reading goes on while outer reservations stay, so the difference
  // could wrap without this test.
  const std::size_t room = available > reserved_ ? (available - reserved_) / elementSize : 0;
  const std::size_t reserve = std::min<std::size_t>(count, room);
  reserved_ += reserve * elementSize;
  return reserve;
}

namespace {
// Gives a reservation back once its list or map is complete (or its read failed).
struct Reservation {
  std::size_t& reserved;
  std::size_t amount;
  std::size_t elementSize;
  ~Reservation() { reserved -= amount * elementSize; }
};
}  // namespace

std::vector<std::string> BinaryReaderImpl::readStringList() {
  const std::uint32_t count = readUint32();
  const Reservation reservation{reserved_, reserveFor(count, sizeof(std::string)), sizeof(std::string)};
  std::vector<std::string> list;
  list.reserve(reservation.amount);
  for (std::uint32_t i = 0; i < count; ++i) list.push_back(readString());
  return list;
}

std::vector<Value> BinaryReaderImpl::readList() {
  const std::uint32_t count = readUint32();
  const Reservation reservation{reserved_, reserveFor(count, sizeof(Value)), sizeof(Value)};
  std::vector<Value> list;
  list.reserve(reservation.amount);
  for (std::uint32_t i = 0; i < count; ++i) list.push_back(read());
  return list;
}

ValueMap BinaryReaderImpl::readMap() {
  const std::uint32_t count = readUint32();
  constexpr std::size_t kEntrySize = sizeof(std::pair<Value, Value>);
  const Reservation reservation{reserved_, reserveFor(count, kEntrySize), kEntrySize};
  ValueMap map;
  map.reserve(reservation.amount);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Separate statements fix the order: as arguments of a single call, the value could be read
    // before the key.
    Value key = read();
    Value value = read();
    map.set(std::move(key), std::move(value));
  }
  return map;
}

std::shared_ptr<TesselList> BinaryReaderImpl::readTesselList() {
  const std::uint32_t count = readUint32();
  const std::uint8_t nameLength = readByte();
  _requireBytes(nameLength);
  std::string boxName;
  // Each byte is taken as a character code, so E9 becomes the two bytes C3 A9 and the name can end
  // up longer than nameLength.
  for (std::uint8_t i = 0; i < nameLength; ++i) utf8::append(boxName, buffer_[offset_++]);
  const Reservation reservation{reserved_, reserveFor(count, sizeof(Key)), sizeof(Key)};
  std::vector<Key> keys;
  keys.reserve(reservation.amount);
  for (std::uint32_t i = 0; i < count; ++i) keys.push_back(readKey());
  return std::make_shared<TesselListImpl>(registry_, std::move(boxName), std::move(keys));
}

Value BinaryReaderImpl::read() {
  // Lists and maps hold values that hold lists and maps: a crafted frame could nest them until
  // the stack overflows. No value this program writes comes near the bound.
  if (depth_ >= kMaxNesting) {
    throw TesselError("Cannot read, values nested deeper than " + std::to_string(kMaxNesting) +
                      " levels. Frame might be corrupted.");
  }
  // Lowers the depth on return and on an exception alike. The bound is tested before the
  // increment, so kMaxNesting reads may be open at once.
  struct Nesting {
    std::size_t& depth;
    explicit Nesting(std::size_t& d) : depth(d) { ++depth; }
    ~Nesting() { --depth; }
  } nesting(depth_);
  const std::uint8_t tag = readByte();
  switch (tag) {
    case tags::kNull: return Value();
    case tags::kInt: return Value(readInt());
    case tags::kDouble: return Value(readDouble());
    case tags::kBool: return Value(readBool());
    case tags::kString: return Value(readString());
    case tags::kByteList: return Value::bytes(readByteList());
    case tags::kIntList: return Value::intList(readIntList());
    case tags::kDoubleList: return Value::doubleList(readDoubleList());
    case tags::kBoolList: return Value::boolList(readBoolList());
    case tags::kStringList: return Value::stringList(readStringList());
    case tags::kList: return Value::list(readList());
    case tags::kMap: return Value::map(readMap());
    case tags::kTesselList: return Value(readTesselList());
    default: break;
  }
  const ResolvedAdapter* resolved = registry_.findAdapterForTypeId(tag);
  if (!resolved) {
    throw TesselError("Cannot read, unknown typeId: " + std::to_string(tag) + ". Did you forget to register an adapter?");
  }
  return resolved->adapter().read(*this);
}

// A kind byte, then a uint32 or a length byte with that many bytes of UTF-8. Integer keys thus
// range from 0 to 4294967295, and string keys reach 255 bytes at most.
Key BinaryReaderImpl::readKey() {
  const std::uint8_t kind = readByte();
  if (kind == 0) return Key(static_cast<std::int64_t>(readUint32()));
  if (kind == 1) {
    const std::uint8_t length = readByte();
    return Key(takeString(length));
  }
  throw TesselError("Unsupported key type. Frame might be corrupted.");
}

// Layout: a uint32 length, the key, the value if there is one, a uint32 checksum. The length
// counts the whole frame: for 20, the payload takes bytes 4 to 15 and the checksum 16 to 19, and 8
// is the least that holds both fields.
FramePtr BinaryReaderImpl::readFrame(std::int64_t frameOffset) {
  const std::size_t start = offset_;
  if (availableBytes() < 4) return nullptr;
  const std::uint32_t length = readUint32();
  if (length < 8) return nullptr;
  if (availableBytes() < length - 4) return nullptr;

  const std::uint32_t stored = peekUint32(start + length - 4);
  // The checksum covers the length field too, everything but its own four bytes.
  if (Crc32::compute(buffer_, start, length - 4) != stored) return nullptr;

  _limitAvailableBytes(length - 8);
  Key key = readKey();
  // Nothing after the key marks a deleted entry; a stored null still has its tag byte.
  FramePtr frame = availableBytes() == 0 ? std::make_shared<Frame>(Frame::makeDeleted(std::move(key)))
                                          : std::make_shared<Frame>(std::move(key), read());
  frame->length = length;
  frame->offset = frameOffset;
  // Skips payload bytes the value left unread. It must come before the reset, which puts limit_ at
  // the buffer's end; the last step then passes the checksum.
  offset_ = limit_;
  _resetLimit();
  offset_ += 4;
  return frame;
}

}  // namespace tessel

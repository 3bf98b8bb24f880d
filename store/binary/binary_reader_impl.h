#pragma once
// BinaryReaderImpl: reads values, keys and whole frames of the store's encoding straight out of
// a byte buffer it does not own and never copies (only readByteList copies, so that the bytes
// outlive the buffer). The buffer must outlive the reader.
//
// Every read checks its bytes against `limit` first, and raises RangeError
// "Not enough bytes available." when they are not there. `limit` is the buffer's end except
// while a frame's payload is read, when it is the end of that payload.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "store/binary/binary_reader.h"
#include "store/binary/frame.h"
#include "store/key.h"
#include "store/registry/type_registry.h"

namespace tessel {

class BinaryReaderImpl final : public BinaryReader {
 public:
  // `registry` resolves adapter tags; TesselLists read here resolve their box through it, so it
  // is the store registry in the store, and it must outlive every value read.
  BinaryReaderImpl(const std::uint8_t* data, std::size_t size, TypeRegistry& registry);

  std::size_t availableBytes() const override { return limit_ - offset_; }
  std::size_t usedBytes() const override { return offset_; }

  void skip(std::size_t n) override;
  std::uint8_t readByte() override;
  std::uint32_t readUint32() override;
  std::int64_t readInt() override;
  double readDouble() override;
  bool readBool() override;
  std::string readString() override;
  std::string readString(std::uint32_t byteCount) override;

  Bytes readByteList() override;
  std::vector<std::int64_t> readIntList() override;
  std::vector<double> readDoubleList() override;
  std::vector<bool> readBoolList() override;
  std::vector<std::string> readStringList() override;
  std::vector<Value> readList() override;
  // Entries in stored order; a repeated key keeps its first position and its last value.
  ValueMap readMap() override;
  // An unresolved TesselListImpl bound to the registry. Each stored name byte is one character
  // (code 0 to 255).
  std::shared_ptr<TesselList> readTesselList() override;
  Value read() override;

  // An integer key (kind 0) or a string key (kind 1); any other kind raises TesselError
  // "Unsupported key type. Frame might be corrupted.".
  Key readKey();

  // The frame at the current offset, positioned at frameOffset; nullptr when the bytes there are
  // not a complete frame with a matching checksum (then the offset is unchanged, or just past the
  // length field). A frame whose checksum matches but whose contents do not decode raises.
  FramePtr readFrame(std::int64_t frameOffset);

 private:
  void _requireBytes(std::size_t n) const;
  void _limitAvailableBytes(std::size_t n);
  void _resetLimit();
  std::uint32_t peekUint32(std::size_t at) const noexcept;
  double takeDouble() noexcept;
  std::int64_t takeInt();
  std::string takeString(std::size_t byteCount);
  // How many of `count` elements of `elementSize` bytes in memory to reserve room for; counted in
  // reserved_ until the caller's Reservation gives it back.
  std::size_t reserveFor(std::uint32_t count, std::size_t elementSize);

  const std::uint8_t* buffer_;
  std::size_t bufferLength_;
  TypeRegistry& registry_;
  std::size_t limit_;
  std::size_t offset_ = 0;
  // How many values `read` is inside of; bounded by kMaxNesting.
  std::size_t depth_ = 0;
  // Bytes of memory reserved by the lists and maps being read, for elements still to come.
  std::size_t reserved_ = 0;
};

}  // namespace tessel

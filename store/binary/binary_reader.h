#pragma once
// BinaryReader: the primitive operations through which values are read back from the store's
// encoding. Type adapters see only this interface; BinaryReaderImpl is its one implementation.
//
// Every read first checks that its bytes are available and otherwise raises RangeError
// "Not enough bytes available."; a reader is not used again after any failure.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "store/value.h"

namespace tessel {

class TesselList;

class BinaryReader {
 public:
  virtual ~BinaryReader() = default;

  // Bytes still available before the read limit, and bytes consumed so far.
  virtual std::size_t availableBytes() const = 0;
  virtual std::size_t usedBytes() const = 0;

  // Advances past n bytes.
  virtual void skip(std::size_t n) = 0;

  // Unsigned 1-byte and 4-byte numbers.
  virtual std::uint8_t readByte() = 0;
  virtual std::uint32_t readUint32() = 0;
  // The payloads of the integer, real and boolean tags. readInt truncates the stored double
  // toward zero; a non-finite double raises FormatError, and one beyond the 64-bit range
  // saturates (the nearest double of the largest integer is 2^63). Any non-zero byte is true.
  virtual std::int64_t readInt() = 0;
  virtual double readDouble() = 0;
  virtual bool readBool() = 0;
  // A uint32 byte count, then that many bytes as strict UTF-8 (FormatError when malformed).
  virtual std::string readString() = 0;
  // byteCount bytes as strict UTF-8.
  virtual std::string readString(std::uint32_t byteCount) = 0;

  // The payloads of the list, map and TesselList tags. readByteList returns a copy that
  // outlives the reader's buffer.
  virtual Bytes readByteList() = 0;
  virtual std::vector<std::int64_t> readIntList() = 0;
  virtual std::vector<double> readDoubleList() = 0;
  virtual std::vector<bool> readBoolList() = 0;
  virtual std::vector<std::string> readStringList() = 0;
  virtual std::vector<Value> readList() = 0;
  virtual ValueMap readMap() = 0;
  virtual std::shared_ptr<TesselList> readTesselList() = 0;

  // One tagged value. A tag of no built-in kind is looked up in the registry; without an
  // adapter, TesselError "Cannot read, unknown typeId: ...".
  virtual Value read() = 0;
};

}  // namespace tessel

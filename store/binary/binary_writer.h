#pragma once
// BinaryWriter: the primitive operations through which values are laid out in the store's
// encoding. Type adapters see only this interface; BinaryWriterImpl is its one implementation.
//
// Every number is written little-endian. Integers travel as IEEE 754 doubles, so magnitudes
// above 2^53 are rounded to the nearest double. Strings must be well-formed UTF-8.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/value.h"

namespace tessel {

class TesselList;

class BinaryWriter {
 public:
  virtual ~BinaryWriter() = default;

  // The low 8 bits of n.
  virtual void writeByte(int n) = 0;
  // The low 32 bits of n.
  virtual void writeUint32(std::uint32_t n) = 0;
  // The payloads of the integer, real and boolean tags, without a tag.
  virtual void writeInt(std::int64_t n) = 0;
  virtual void writeDouble(double d) = 0;
  virtual void writeBool(bool b) = 0;
  // The UTF-8 bytes of s, preceded by their count as uint32 unless writeByteCount is false.
  // Raises FormatError when s is not well-formed UTF-8.
  virtual void writeString(std::string_view s, bool writeByteCount = true) = 0;

  // The payloads of the list, map and TesselList tags, without a tag.
  virtual void writeByteList(const Bytes& bytes) = 0;
  virtual void writeIntList(const std::vector<std::int64_t>& list) = 0;
  virtual void writeDoubleList(const std::vector<double>& list) = 0;
  virtual void writeBoolList(const std::vector<bool>& list) = 0;
  virtual void writeStringList(const std::vector<std::string>& list) = 0;
  virtual void writeList(const std::vector<Value>& list) = 0;
  virtual void writeMap(const ValueMap& map) = 0;
  virtual void writeTesselList(const TesselList& list) = 0;

  // One tagged value: the tag byte, then its payload. Values of no built-in kind go through the
  // registry's adapter for them; without one, TesselError "Cannot write, unknown type: ...".
  virtual void write(const Value& value) = 0;
};

}  // namespace tessel

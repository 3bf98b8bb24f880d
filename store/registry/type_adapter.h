#pragma once
// TypeAdapter: reads and writes the payload of one value type that no built-in tag covers
// (records such as the sentence record, date-times, big integers).
//
// The registry only sees TypeAdapterBase, which works on Values. An adapter derives from
// TypeAdapter<T> for its value type T (an Object type) and writes T directly; the registry
// hands it only values that are a T or derived from T.

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "store/binary/binary_reader.h"
#include "store/binary/binary_writer.h"
#include "store/errors.h"
#include "store/object.h"
#include "store/value.h"

namespace tessel {

class TypeAdapterBase {
 public:
  virtual ~TypeAdapterBase() = default;

  // The id the adapter's author chose. Program adapters use 0 to 223 and are stored under the
  // tag typeId + 32; the built-in adapters are registered internally under their own id.
  virtual int typeId() const = 0;

  // Reads one payload (after the tag byte) and returns the value it describes.
  virtual Value read(BinaryReader& reader) = 0;

  // Appends the payload of `value`, which the registry matched to this adapter.
  virtual void write(BinaryWriter& writer, const Value& value) = 0;

  // Adapters are equal when they are the same object; an adapter may widen this.
  virtual bool equals(const TypeAdapterBase& other) const { return this == &other; }
};

template <class T>
class TypeAdapter : public TypeAdapterBase {
  static_assert(std::is_base_of_v<Object, T>, "adapted types derive from tessel::Object");

 public:
  using ValueType = T;

  // Appends the payload of a T.
  virtual void write(BinaryWriter& writer, const T& value) = 0;

  void write(BinaryWriter& writer, const Value& value) final {
    const auto object = value.as<T>();
    if (!object) throw TypeError("type '" + value.typeName() + "' is not handled by this adapter");
    write(writer, *object);
  }
};

}  // namespace tessel

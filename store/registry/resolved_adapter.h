#pragma once
// ResolvedAdapter: one entry of the type registry, an adapter together with the id it is stored
// under (the tag byte) and the two type tests for the value type T it was registered for.

#include <memory>
#include <typeinfo>

#include "store/registry/type_adapter.h"
#include "store/value.h"

namespace tessel {

class ResolvedAdapter {
 public:
  template <class T>
  static ResolvedAdapter make(std::shared_ptr<TypeAdapterBase> adapter, int typeId) {
    return ResolvedAdapter(std::move(adapter), typeId, &matchesTypeOf<T>, &matchesRuntimeTypeOf<T>);
  }

  TypeAdapterBase& adapter() const noexcept { return *adapter_; }
  const std::shared_ptr<TypeAdapterBase>& adapterPtr() const noexcept { return adapter_; }
  // The registered id: the adapter's own id plus 32, or its own id for an internal registration.
  int typeId() const noexcept { return typeId_; }

  // The value is a T or of a type derived from T.
  bool matchesType(const Value& value) const { return matchesType_(value); }
  // The value's most-derived type is exactly T.
  bool matchesRuntimeType(const Value& value) const { return matchesRuntimeType_(value); }

 private:
  using Test = bool (*)(const Value&);

  ResolvedAdapter(std::shared_ptr<TypeAdapterBase> adapter, int typeId, Test matchesType, Test matchesRuntimeType)
      : adapter_(std::move(adapter)),
        typeId_(typeId),
        matchesType_(matchesType),
        matchesRuntimeType_(matchesRuntimeType) {}

  template <class T>
  static bool matchesTypeOf(const Value& value) {
    return value.kind() == Value::Kind::Object && dynamic_cast<const T*>(value.asObject().get()) != nullptr;
  }
  template <class T>
  static bool matchesRuntimeTypeOf(const Value& value) {
    if (value.kind() != Value::Kind::Object) return false;
    const Object& object = *value.asObject();
    return typeid(object) == typeid(T);
  }

  std::shared_ptr<TypeAdapterBase> adapter_;
  int typeId_;
  Test matchesType_;
  Test matchesRuntimeType_;
};

}  // namespace tessel

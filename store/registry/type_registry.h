#pragma once
// TypeRegistry: the two questions the encoder asks about values of no built-in kind.

#include "store/registry/resolved_adapter.h"
#include "store/value.h"

namespace tessel {

class TypeRegistry {
 public:
  virtual ~TypeRegistry() = default;

  // The entry that writes `value`: an exact type match wins over an entry that only accepts the
  // value as a derived type; among those, the earliest in table order. nullptr when none.
  // The pointer stays valid until the next registration.
  virtual const ResolvedAdapter* findAdapterForValue(const Value& value) const = 0;

  // The entry registered under exactly this id (the tag byte), or nullptr.
  virtual const ResolvedAdapter* findAdapterForTypeId(int typeId) const = 0;
};

}  // namespace tessel

#pragma once
// TypeRegistryImpl: the table of registered adapters, keyed by registered id and kept in the
// order in which ids were first entered (lookups by value walk that order; replacing an entry
// keeps its place). The store registry derives from it, so it starts empty here: the store
// adds the built-in adapters itself (see store/adapters/builtin_adapters.h).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/errors.h"
#include "store/console.h"
#include "store/registry/type_registry.h"

namespace tessel {

// Printed once per registration for the universal type: such an adapter would be offered every
// object the program writes.
inline constexpr const char* kUniversalTypeWarning =
    "Registering type adapters for dynamic type is must be avoided, otherwise all the write requests to Tessel "
    "will be handled by given adapter. Please explicitly provide adapter type on registerAdapter method to avoid "
    "this kind of issues. For example if you want to register MyTypeAdapter for MyType class you can call like "
    "this: registerAdapter<MyType>(MyTypeAdapter())";

class TypeRegistryImpl : public TypeRegistry {
 public:
  // Program type ids; they are stored under the tags 32 to 255.
  static constexpr int kMinProgramTypeId = 0;
  static constexpr int kMaxProgramTypeId = 223;
  static constexpr int kProgramTypeIdShift = 32;

  // Where the warning below goes: standard output unless set otherwise.
  void setConsole(ConsoleSink console) { console_ = std::move(console); }

  // Enters `adapter` for the value type T (tessel::Object is the universal type, which writes
  // kUniversalTypeWarning to the console and then proceeds). An ordinary registration is
  // stored under typeId + 32 and raises TesselError when the id is outside 0..223 or already
  // taken; an internal one is stored under typeId as is and replaces any entry there. A failed
  // registration leaves the table unchanged.
  template <class T>
  void registerAdapter(std::shared_ptr<TypeAdapter<T>> adapter, bool internal = false) {
    if (std::is_same_v<T, Object>) warnUniversalType();
    const int id = registeredId(adapter->typeId(), internal);
    store(ResolvedAdapter::make<T>(std::move(adapter), id));
  }

  const ResolvedAdapter* findAdapterForValue(const Value& value) const override;
  const ResolvedAdapter* findAdapterForTypeId(int typeId) const override;

 private:
  void warnUniversalType() const { console_(kUniversalTypeWarning); }
  // The id the adapter is stored under; raises for a rejected ordinary registration.
  int registeredId(int typeId, bool internal) const;
  void store(ResolvedAdapter entry);

  // Slot per tag byte, so that reads find their adapter without a search.
  std::array<std::optional<ResolvedAdapter>, 256> byId_;
  std::vector<std::uint8_t> order_;
  ConsoleSink console_ = writeToStandardOutput;
};

}  // namespace tessel

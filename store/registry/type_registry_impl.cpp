/*
 * Keeps one slot per tag byte and finds entries by id or by value. A registration has its id
 * checked and shifted first, then fills its slot, while order_ records the sequence that lookups
 * by value walk.
 */
#include "store/registry/type_registry_impl.h"

namespace tessel {

int TypeRegistryImpl::registeredId(int typeId, bool internal) const {
  if (internal) {
    // Internal ids are the store's own; a wrong one is a bug in the store, not in the program.
    if (typeId < 0 || typeId > 255) throw TesselError("TypeId " + std::to_string(typeId) + " not allowed.");
    return typeId;
  }
  if (typeId < kMinProgramTypeId || typeId > kMaxProgramTypeId) {
    throw TesselError("TypeId " + std::to_string(typeId) + " not allowed.");
  }
  const int id = typeId + kProgramTypeIdShift;
  // The range check above keeps this index inside the 256 slots: 223 + 32 is 255.
  if (byId_[static_cast<std::size_t>(id)]) {
    throw TesselError("There is already a TypeAdapter for typeId " + std::to_string(typeId) + ".");
  }
  return id;
}

void TypeRegistryImpl::store(ResolvedAdapter entry) {
  auto& slot = byId_[static_cast<std::size_t>(entry.typeId())];
  // An id is added only while its slot is empty, so it appears once and a replacement keeps its
  // place.
  if (!slot) order_.push_back(static_cast<std::uint8_t>(entry.typeId()));
  slot.emplace(std::move(entry));
}

const ResolvedAdapter* TypeRegistryImpl::findAdapterForValue(const Value& value) const {
  const ResolvedAdapter* derivedMatch = nullptr;
  for (const std::uint8_t id : order_) {
    const ResolvedAdapter& entry = *byId_[id];
    if (entry.matchesRuntimeType(value)) return &entry;
    // The walk goes on after a derived match, because a later entry may still match exactly.
    if (!derivedMatch && entry.matchesType(value)) derivedMatch = &entry;
  }
  return derivedMatch;
}

const ResolvedAdapter* TypeRegistryImpl::findAdapterForTypeId(int typeId) const {
  if (typeId < 0 || typeId > 255) return nullptr;
  const auto& slot = byId_[static_cast<std::size_t>(typeId)];
  return slot ? &*slot : nullptr;
}

}  // namespace tessel

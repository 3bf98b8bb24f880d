#pragma once
// The adapters every store registry starts with, registered internally in this order (the
// order decides which entry writes a value that several accept): DateTimeWithTimezoneAdapter
// (18) for DateTime, DateTimeAdapter (16) for DateTimeWithoutTZ, BigIntAdapter (17) for BigInt.

#include "store/registry/type_registry_impl.h"

namespace tessel {

void registerBuiltinAdapters(TypeRegistryImpl& registry);

}  // namespace tessel

/*
 * Fills a registry with the built-in adapters.
 */
#include "store/adapters/builtin_adapters.h"

#include "store/adapters/big_int_adapter.h"
#include "store/adapters/date_time_adapter.h"

namespace tessel {

void registerBuiltinAdapters(TypeRegistryImpl& registry) {
  // A DateTimeWithoutTZ is also a DateTime, so keep this order: such values must be written under
  // tag 16, not 18.
  registry.registerAdapter<DateTime>(std::make_shared<DateTimeWithTimezoneAdapter>(), true);
  registry.registerAdapter<DateTimeWithoutTZ>(std::make_shared<DateTimeAdapter>(), true);
  registry.registerAdapter<BigInt>(std::make_shared<BigIntAdapter>(), true);
}

}  // namespace tessel

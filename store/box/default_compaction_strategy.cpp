/*
 * Decides when dead frames justify compaction; the zero-key test must stay ahead of the division.
 */
#include "store/box/default_compaction_strategy.h"

namespace tessel {

bool defaultCompactionStrategy(std::size_t keys, std::size_t deletedEntries) noexcept {
  if (deletedEntries <= 60) return false;
  if (keys == 0) return true;
  return static_cast<double>(deletedEntries) / static_cast<double>(keys) > 0.15;
}

}  // namespace tessel

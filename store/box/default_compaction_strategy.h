#pragma once
// When a box rewrites its file: once dead frames are both numerous and a large share of it.

#include <cstddef>

namespace tessel {

// Answers whether a box with `keys` keys and `deletedEntries` dead frames in its file should be
// compacted.
using CompactionStrategy = bool (*)(std::size_t keys, std::size_t deletedEntries);

// More than 60 dead frames and more than 0.15 dead frames per key (both strict); with no keys
// left the share counts as infinite.
bool defaultCompactionStrategy(std::size_t keys, std::size_t deletedEntries) noexcept;

}  // namespace tessel

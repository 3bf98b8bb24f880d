#pragma once
// FrameTable: the keystore's lookup of the current frame by key.
//
// An open-addressing hash table of frames, keyed by each frame's own key: a lookup reads one
// slot array and the frame itself, and a slot costs 16 bytes. Linear probing, at most half full;
// removal shifts the following entries back, so there are no tombstones. Lookups do not
// allocate. Not thread-safe.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "store/binary/frame.h"
#include "store/key.h"

namespace tessel {

class FrameTable {
 public:
  // The frame stored under `key`, or nullptr.
  const FramePtr* find(const Key& key) const noexcept {
    if (size_ == 0) return nullptr;
    for (std::size_t i = home(key);; i = (i + 1) & mask_) {
      const FramePtr& slot = slots_[i];
      if (!slot) return nullptr;
      if (slot->key == key) return &slot;
    }
  }

  // Stores `frame` under its key; returns the frame it replaced, or nullptr.
  FramePtr assign(const FramePtr& frame);
  // Removes `key`; returns the frame it held, or nullptr.
  FramePtr erase(const Key& key);

  std::size_t size() const noexcept { return size_; }

  // Calls `visit(const FramePtr&)` for every stored frame, in no particular order.
  template <class Visit>
  void forEach(Visit&& visit) const {
    for (const FramePtr& slot : slots_) {
      if (slot) visit(slot);
    }
  }

 private:
  std::size_t home(const Key& key) const noexcept {
    // Fibonacci hashing spreads the consecutive integers that keys usually are.
    return static_cast<std::size_t>((static_cast<std::uint64_t>(key.hash()) * 0x9e3779b97f4a7c15ULL) >> shift_);
  }
  void grow();

  std::vector<FramePtr> slots_;
  std::size_t mask_ = 0;
  int shift_ = 64;
  std::size_t size_ = 0;
};

}  // namespace tessel

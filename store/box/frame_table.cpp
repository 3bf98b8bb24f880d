#include "store/box/frame_table.h"

#include <utility>

namespace tessel {

FramePtr FrameTable::assign(const FramePtr& frame) {
  if ((size_ + 1) * 2 > slots_.size()) grow();
  for (std::size_t i = home(frame->key);; i = (i + 1) & mask_) {
    FramePtr& slot = slots_[i];
    if (!slot) {
      slot = frame;
      ++size_;
      return nullptr;
    }
    if (slot->key == frame->key) return std::exchange(slot, frame);
  }
}

FramePtr FrameTable::erase(const Key& key) {
  if (size_ == 0) return nullptr;
  std::size_t hole = home(key);
  while (true) {
    if (!slots_[hole]) return nullptr;
    if (slots_[hole]->key == key) break;
    hole = (hole + 1) & mask_;
  }
  FramePtr removed = std::move(slots_[hole]);
  // Entries after the hole move back into it unless their home lies cyclically in (hole, j]:
  // probing from their home must never cross an empty slot.
  for (std::size_t j = (hole + 1) & mask_; slots_[j]; j = (j + 1) & mask_) {
    const std::size_t h = home(slots_[j]->key);
    const bool homeBetween = hole < j ? (hole < h && h <= j) : (hole < h || h <= j);
    if (!homeBetween) {
      slots_[hole] = std::move(slots_[j]);
      hole = j;
    }
  }
  --size_;
  return removed;
}

void FrameTable::grow() {
  std::vector<FramePtr> old = std::move(slots_);
  const std::size_t capacity = old.empty() ? 16 : old.size() * 2;
  slots_.assign(capacity, nullptr);
  mask_ = capacity - 1;
  shift_ = 64;
  for (std::size_t c = capacity; c > 1; c >>= 1) --shift_;
  size_ = 0;
  for (FramePtr& frame : old) {
    if (frame) assign(frame);
  }
}

}  // namespace tessel

#pragma once
// Keystore: the in-memory index of one box.
//
// It maps every key of the box to the current Frame holding its value, in key order, and counts
// the dead frames of the box file (frames superseded or removed by later ones), which drives
// compaction. It also queues the write batches that are applied in memory but not yet confirmed
// on disk, oldest first, so that a batch whose write fails can be taken back out without
// disturbing newer batches. Every applied change is published on the box's ChangeNotifier.
// It never touches the disk.
//
// Contract:
//  - Only one thread touches a keystore.
//  - A box file is loaded with `load` for each frame, oldest first: the result is that of
//    inserting each frame with notify false. Afterwards the index changes only through
//    `beginTransaction` and `cancelTransaction` (or `insert`).
//  - The key order (the skip list) is brought up to date only when it is asked for (`frames`):
//    then from one sort of the live keys, instead of one search and one random level per change.
//    Nothing on the write path needs the order, and a box that is only read and written by key
//    never pays for it; a compaction, which asks for it, copies the whole box anyway.
//  - `commitTransaction` and `cancelTransaction` are called once per batch for which
//    `beginTransaction` answered true, in the order of the batches' writes: the oldest pending
//    batch is always the one whose write has just completed. Calling either with nothing
//    pending throws std::logic_error.
//  - Lookups do not allocate. They go through a hash table kept beside the skip list (a
//    FrameTable): a lookup then costs two memory accesses instead of a walk over some forty
//    nodes scattered in memory, while the skip list keeps the key order.

#include <cstddef>
#include <deque>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "async/future.h"
#include "store/binary/frame.h"
#include "store/box/change_notifier.h"
#include "store/box/default_key_comparator.h"
#include "store/box/frame_table.h"
#include "store/key.h"
#include "store/util/indexable_skip_list.h"

namespace tessel {

// One write batch applied in memory and not yet confirmed on disk.
struct KeyTransaction {
  // The batch's frames, in batch order: its value frames are the keys it stored, repeats
  // included. Kept as they are rather than as a list of their keys, which would cost a put one
  // more allocation (and a string key a copy). The backend gives every frame of a batch its
  // offset once the batch is in the file, so they also tell whether the write has succeeded
  // before the box has heard of it.
  std::span<const FramePtr> frames() const noexcept {
    return several.empty() ? std::span<const FramePtr>(&single, single ? 1 : 0) : std::span<const FramePtr>(several);
  }
  // A batch of one frame (a put, a delete) holds it here, without a list; a bigger one in
  // `several`.
  FramePtr single;
  std::vector<FramePtr> several;
  // Per key, the frame to bring back should the batch be taken back: the frame that was current
  // before the batch first touched the key.
  std::unordered_map<Key, FramePtr, KeyHash> deleted;

  bool adds(const Key& key) const;
  bool written() const noexcept { return !frames().empty() && frames().front()->offset != -1; }
};

class Keystore {
 public:
  explicit Keystore(KeyComparator comparator = defaultKeyComparator,
                    std::unique_ptr<ChangeNotifier> notifier = std::make_unique<ChangeNotifier>());
  Keystore(const Keystore&) = delete;
  Keystore& operator=(const Keystore&) = delete;

  // The frame stored under `key`, or nullptr.
  const FramePtr* get(const Key& key) const noexcept { return byKey_.find(key); }
  bool containsKey(const Key& key) const noexcept { return byKey_.find(key) != nullptr; }
  // The number of keys.
  std::size_t length() const noexcept { return byKey_.size(); }

  // A value frame is stored under its key (replacing what is there); a deletion frame removes
  // its key. Returns the frame replaced or removed, or nullptr; when there is one, the
  // deleted-entry count grows by 1. With `notify`, a stored value or an actual removal is
  // published.
  FramePtr insert(FramePtr frame, bool notify = true);
  // Loading a box file (see the contract above); nothing is published.
  void load(FramePtr frame);

  // Applies a batch to the index now and records it as pending. False (and nothing is
  // recorded) when the batch neither stored a key nor replaced or removed a frame.
  bool beginTransaction(std::vector<FramePtr> frames);
  // The same for a batch of one frame, which is kept without a list.
  bool beginTransaction(FramePtr frame);
  // The oldest pending batch has been written.
  void commitTransaction();
  // The oldest pending batch failed to be written: the index becomes what it would be had the
  // batch never been applied, with every newer batch's changes in place, and each newer batch
  // still able to be taken back in turn. The deleted-entry count keeps what the batch added.
  void cancelTransaction();
  std::size_t pendingTransactions() const noexcept { return transactions_.size(); }

  std::size_t deletedEntries() const noexcept { return deletedEntries_; }
  void resetDeletedEntries() noexcept { deletedEntries_ = 0; }

  // The current frames in key order.
  std::vector<FramePtr> frames() const;
  // For every key, its newest frame that is in the box file, in no particular order: what a
  // compaction must keep. Where a pending batch has changed a key, that is the state after the
  // newest of its batches whose write has succeeded (whether or not it was committed yet), or,
  // when none has, the state before the oldest of them. A key whose newest written state is a
  // removal has no frame here.
  std::vector<FramePtr> writtenFrames() const;

  ChangeNotifier& notifier() noexcept { return *notifier_; }

  // Ends the change stream; completes once it has ended.
  async::Future<void> close();

 private:
  using Index = IndexableSkipList<Key, FramePtr, KeyComparator>;

  // Both structures change together, only through these two.
  FramePtr store(const Key& key, const FramePtr& frame);
  FramePtr remove(const Key& key);
  // Rebuilds the key order of the index from the hash table when a change made it stale.
  void ensureOrder() const;

  std::unique_ptr<ChangeNotifier> notifier_;
  KeyComparator comparator_;
  mutable Index index_;
  FrameTable byKey_;
  std::deque<KeyTransaction> transactions_;
  std::size_t deletedEntries_ = 0;
  // Set by every change until `ensureOrder` rebuilds the ordered index.
  mutable bool orderStale_ = false;
};

}  // namespace tessel

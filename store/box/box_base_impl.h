#pragma once
// BoxBaseImpl: the box machinery shared by every box: the keystore, the backend, the write path,
// the compaction trigger and closing.
//
// A box is made by the store during `openBox` and owned by shared pointers: the store's
// open-box table holds it from its successful open until it closes, and every operation in
// flight holds it until it completes. It owns its keystore and its backend.

#include <deque>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "async/future.h"
#include "store/backend/storage_backend.h"
#include "store/box/box_base.h"
#include "store/box/default_compaction_strategy.h"
#include "store/box/default_key_comparator.h"
#include "store/box/keystore.h"

namespace tessel {

class TesselImpl;

// The value type of a box opened for any value.
inline constexpr const char* kDynamicType = "dynamic";

class BoxBaseImpl : public virtual BoxBase, public std::enable_shared_from_this<BoxBaseImpl> {
 public:
  BoxBaseImpl(TesselImpl& store, std::string name, KeyComparator comparator, CompactionStrategy compactionStrategy,
              std::unique_ptr<StorageBackend> backend);
  ~BoxBaseImpl() override;

  const std::string& name() const override { return name_; }
  const std::string& valueType() const override { return valueType_; }
  bool isOpen() const override { return open_; }
  std::size_t length() const override;

  async::Future<void> put(Key key, Value value) override;
  async::Future<void> putAll(std::vector<std::pair<Key, Value>> entries) override;
  async::Future<void> delete_(Key key) override;
  async::Future<void> deleteAll(std::vector<Key> keys) override;
  async::Future<void> compact() override;
  async::Future<void> close() override;

  // Loads the stored box into the keystore; the store calls it once, before the box is open for
  // use.
  async::Future<void> initialize();
  // Compacts when the compaction strategy asks for it; completes at once otherwise.
  async::Future<void> performCompactionIfNeeded();
  // Raises TesselError "Box has already been closed." on a closed box.
  void checkOpen() const;

  Keystore& keystore() noexcept { return keystore_; }
  const Keystore& keystore() const noexcept { return keystore_; }
  const StorageBackend& backend() const noexcept { return *backend_; }

 private:
  // Applies the batch in memory, stores it, then commits it or takes it back.
  async::Future<void> _writeFrames(std::vector<FramePtr> frames);
  // The same for a put, whose one frame needs no list.
  async::Future<void> _writeFrame(FramePtr frame);
  // Hands the batch to the backend first: one it cannot store is refused (the failure is
  // answered) before memory changes.
  std::exception_ptr _handToBackend(std::span<const FramePtr> frames);
  // Records the batch handed over as pending and answers its completion.
  async::Future<void> _pending(bool inTransaction);
  // The oldest batch in flight has been written (no failure) or has failed.
  void _written(std::exception_ptr failure) noexcept;

  // A batch handed to the backend and not yet heard back from, oldest first.
  struct PendingWrite {
    // Whether the batch changed memory, so that it is committed or taken back.
    bool inTransaction;
    async::Promise<void> done;
  };

  TesselImpl& store_;
  std::string name_;
  std::string valueType_ = kDynamicType;
  CompactionStrategy compactionStrategy_;
  std::unique_ptr<StorageBackend> backend_;
  Keystore keystore_;
  std::deque<PendingWrite> pendingWrites_;
  // The box itself while any batch is pending: the backend tells `_written` through a plain
  // pointer, so the box must stay until the last batch is heard back from.
  std::shared_ptr<BoxBaseImpl> heldWhileWriting_;
  bool open_ = true;
};

}  // namespace tessel

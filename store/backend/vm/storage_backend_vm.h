#pragma once
// StorageBackendVm: the box file backend. It loads the box file into the keystore, cuts off a
// damaged tail, appends write batches, compacts the box file and closes, holding the box's lock
// file locked against other processes from `initialize` until `close`.
//
// Every file operation goes through the backend's Environment, runs on its workers and completes
// on the loop that asked; writes,
// compactions and the close run one at a time in request order through the backend's
// ReadWriteSync. The tasks keep the backend's state alive, so a backend dropped while tasks are
// still queued does not pull the files out from under them.
//
// Writes are grouped: a batch is encoded when it is requested (so a batch that cannot be stored
// is refused at once, before it is queued), and every batch requested while a write waits its
// turn or runs goes to the file with the next write, in request order (group commit); a burst
// bigger than half a mebibyte goes in several writes of about that size, never splitting a batch. Each batch
// still completes on its own, in request order; when a write fails, every batch in it fails with
// that error and none of them counts as written.
//
// Beyond the format's own rules:
//  - an append that fails is cut back (the file truncated to the write offset) before anything
//    else is appended, so later frames never sit behind the bytes of a failed batch. A cut that
//    fails is owed until it is made: the next write makes it first (and fails when it still
//    cannot), a compaction tries it, and the close makes it before it lets the file go; a close
//    that cannot fails with the reason, after releasing the handles and the lock. (Whole frames
//    of the failed batch ahead of its torn end would otherwise come back at the next open.)
//  - a group's first frame's length goes to the file as zero, where a load stops, and is written
//    in place once the rest of the group is there: the bytes of a failed append are never read
//    back, even when their cut-back fails or a power cut undoes it. A group of one frame needs
//    no such care and goes in one write: no part of a frame short of the whole is ever read. A
//    group that holds a batch of several frames is flushed before its length is written, so
//    that a power cut, which may keep
//    any pages of a write not flushed, leaves such a batch whole or absent; groups of one-frame
//    batches need no flush, as each frame is checked on its own. A cut-back, and the cut of a
//    damaged tail at the open, are flushed: the next group's length is written where the bytes
//    they removed were, and must not find a frame of theirs behind it after a power cut;
//  - a compaction first flushes the old box file and the directories that hold it (the box's and
//    those above it), so that a rename a power cut undoes brings back complete content, and a
//    box file whose creation was never flushed cannot lose its name while a compaction file
//    beside it keeps its own; the compaction file is flushed to stable storage before it
//    replaces the box file, and after the rename the directory and the renamed-in file are
//    flushed (the file's flush is what commits the rename where a directory cannot be flushed),
//    so a power loss leaves the old or the new box file; a directory flush that fails fails the
//    compaction (the box goes on in the new file), as the rename, and what the compaction kept,
//    may not survive a power cut;
//  - a rename that reports a failure is checked: when the compaction file is gone from beside the
//    box file, the rename happened all the same (a network file system's retransmitted rename)
//    and the box goes on in the new file; when that cannot be told, every later write fails
//    until the box is opened again, rather than append at an offset that may be the other file's;
//  - only a file a compaction actually renamed in gives a new write offset, read from the file:
//    after a failed rename the old box file keeps its offset and any cut-back it is owed, and
//    when the new file's length cannot be read the compaction fails and the next write reads
//    it before appending. Whatever fails once the handles are closed, the next write opens the
//    appending handle again, so the box stays writable;
//  - a failed compaction turns compaction off for the box until it is opened again, and says so
//    on the console once; a compaction's handles that fail to close say so on the console;
//  - a damaged tail is copied to a file beside the box file (its name followed by ".damaged-" and
//    the time in UTC, with a suffix when that is taken) and the copy made durable before the cut;
//    a copy that cannot be made fails the open and cuts nothing. The cut is told on the error
//    console (standard error) with the lengths before and after and where the copy is, and kept
//    as the backend's recovery();
//  - the lock file is removed on close only when this backend holds the lock: a backend whose
//    lock failed never removes the lock file of the process that holds it; a compaction file left
//    beside the box file (one the open could not delete) is deleted by the close;
//  - a batch without frames writes nothing and completes in its turn.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "async/future.h"
#include "store/backend/storage_backend.h"
#include "store/io/environment.h"

namespace tessel {

class StorageBackendVm final : public StorageBackend {
 public:
  // Every file operation goes through `environment` and runs on its workers.
  StorageBackendVm(std::string boxPath, std::string lockPath,
                   std::shared_ptr<Environment> environment = Environment::standard());
  ~StorageBackendVm() override;

  StorageBackendVm(const StorageBackendVm&) = delete;
  StorageBackendVm& operator=(const StorageBackendVm&) = delete;

  // Takes the box's lock, failing at once with the file system's error when another holder has
  // it. The manager takes it before it touches any file of the box; `initialize` takes it when
  // nobody did before.
  async::Future<void> lock();

  // (Re)opens the reading and the appending handle on the box file; the write offset becomes
  // the file's length.
  async::Future<void> open();

  const std::string& path() const override;

  // Takes the lock unless held already (failing at once when another holder has it), loads the box file into
  // `keystore` and cuts off a damaged tail, once its bytes are kept in a copy beside the box file
  // ("Recovering corrupted box." and what was done to the environment's error console).
  async::Future<void> initialize(TypeRegistry& registry, Keystore& keystore) override;

  // Encodes the batch now and appends it with the next write. On success each frame has its
  // length and offset. A batch that cannot be encoded (a key or value the format cannot hold,
  // a type without adapter) gives a future that has already failed, and nothing is queued.
  async::Future<void> writeFrames(const std::vector<FramePtr>& frames) override;
  // The same, telling `done` the outcome in the task that hands the group's write back.
  void writeFramesThen(std::span<const FramePtr> frames, WriteDone done) override;

  bool supportsCompaction() const override { return true; }

  // Rewrites the box file from the frames `liveFrames` answers when the compaction runs.
  // Completes at once while a compaction is scheduled; after a failed compaction none is done
  // again while the box is open.
  async::Future<void> compact(LiveFrames liveFrames) override;

  // Closes both handles, then removes the lock file and releases the lock (when held).
  async::Future<void> close() override;

  std::optional<Recovery> recovery() const override;

  // Where the next batch starts: the box file's length as this backend knows it.
  std::int64_t writeOffset() const;

  // The compaction file of a box file: its ".tessel" ending replaced by ".tesselc".
  static std::string compactionPathOf(const std::string& boxPath);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tessel

#pragma once
// StorageBackend: what a box needs from the place its frames are kept.
//
// Every operation completes later, on the event loop of the caller. The tasks of one backend
// (writes, compaction, close) run one at a time in the order they were requested, and complete
// in that order.

#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "async/future.h"
#include "store/binary/frame.h"
#include "store/recovery.h"

namespace tessel {

class Keystore;
class TypeRegistry;

class StorageBackend {
 public:
  // The frames a compaction keeps, asked for when the compaction runs (not when it is
  // requested): for each key, its newest frame that has reached the stored data. Batches queued
  // behind the compaction, and batches whose write failed, are not part of it.
  using LiveFrames = std::function<std::vector<FramePtr>()>;

  virtual ~StorageBackend() = default;

  // Where the box lives (the box file's path, for a file backend).
  virtual const std::string& path() const = 0;

  // Loads every current frame into `keystore` (with notify false), repairing a damaged tail of
  // the stored data first. Values of adapter types are decoded through `registry`.
  virtual async::Future<void> initialize(TypeRegistry& registry, Keystore& keystore) = 0;

  // Appends the batch. On success every frame carries its length and offset; on failure nothing
  // of the batch counts as written. A batch the backend can tell at once it cannot store gives a
  // future that has already failed, and nothing of it is queued.
  virtual async::Future<void> writeFrames(const std::vector<FramePtr>& frames) = 0;

  // Told a batch's outcome on the loop: null when the batch was written, else the failure. It
  // must not throw.
  using WriteDone = std::function<void(std::exception_ptr failure)>;

  // writeFrames for a caller that keeps its own record of the batch: instead of completing a
  // future, calls `done` once with the outcome, in request order, in the task that learns it. A
  // batch the backend can tell at once it cannot store throws here, and `done` is never called.
  // The frames are taken as a view, so that a put need not make a list for its one frame. By
  // default through writeFrames.
  virtual void writeFramesThen(std::span<const FramePtr> frames, WriteDone done);

  virtual bool supportsCompaction() const = 0;

  // Rewrites the stored data from the frames `liveFrames` answers once every earlier task has
  // finished.
  virtual async::Future<void> compact(LiveFrames liveFrames) = 0;

  // Releases the box's files and lock, after every earlier task.
  virtual async::Future<void> close() = 0;

  // What `initialize` did about damaged stored data: nothing when it found none (or has not
  // run), else what it cut and where it kept the cut bytes.
  virtual std::optional<Recovery> recovery() const { return std::nullopt; }
};

}  // namespace tessel

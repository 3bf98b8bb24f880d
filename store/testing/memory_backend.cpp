/*
 * Runs a box backend on frame logs kept in memory, counting the requests and raising failures set
 * up beforehand. A request packs its work into `later`, which posts it to the current event loop
 * and returns a future; the work then looks up its box by name, bumps a counter, raises a waiting
 * failure if there is one, and only then touches the log. The logs belong to the shared
 * MemoryDisk, so they outlast the backend that wrote them. Posted work holds a plain `this`, so a
 * backend must live until its requests have completed.
 */
#include "store/testing/memory_backend.h"

#include <utility>

#include "async/event_loop.h"
#include "async/future.h"
#include "store/box/keystore.h"
#include "store/errors.h"

namespace tessel::testing {
namespace {

// Runs `work` later on the current loop and completes with its result or its exception.
template <class T, class F>
async::Future<T> later(F work) {
  async::EventLoop* loop = async::EventLoop::current();
  // Thrown straight at the caller: with no loop to run the work, a returned future would never
  // complete.
  if (loop == nullptr) throw std::logic_error("the memory backend needs a current event loop");
  async::Promise<T> promise;
  async::Future<T> future = promise.future();
  loop->post([promise = std::move(promise), work = std::move(work)]() mutable {
    try {
      if constexpr (std::is_void_v<T>) {
        work();
        promise.setValue();
      } else {
        promise.setValue(work());
      }
    } catch (...) {
      // The exception goes to the future, so a failing request does not throw into the event loop.
      promise.setError(std::current_exception());
    }
  });
  return future;
}

void raise(std::exception_ptr& failure) {
  // `exchange` empties the slot before the throw, so a failure fires once and the next request of
  // its kind goes through.
  if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
}

}  // namespace

std::vector<Frame> MemoryDisk::log(const std::string& name) const {
  std::vector<Frame> frames;
  auto it = boxes_.find(name);
  if (it == boxes_.end()) return frames;
  for (const FramePtr& frame : it->second.log) frames.push_back(*frame);
  return frames;
}

// Creates the box when the name is new. The reference stays valid and shows later requests too,
// since a map's entries do not move.
const MemoryDisk::Counts& MemoryDisk::counts(const std::string& name) { return boxes_[name].counts; }

void MemoryDisk::failWrite(std::size_t number, std::exception_ptr error) { writeFailures_[number] = std::move(error); }

void MemoryDisk::failNextOpen(const std::string& name, std::exception_ptr error) {
  boxes_[name].openFailure = std::move(error);
}

void MemoryDisk::failNextInitialize(const std::string& name, std::exception_ptr error) {
  boxes_[name].initializeFailure = std::move(error);
}

void MemoryDisk::failNextCompaction(const std::string& name, std::exception_ptr error) {
  boxes_[name].compactionFailure = std::move(error);
}

async::Future<std::unique_ptr<StorageBackend>> MemoryBackendManager::open(std::string name, std::string dir) {
  // The box is found by name alone: the same name opened under two directories reaches one log,
  // and `dir` only shapes the reported path.
  return later<std::unique_ptr<StorageBackend>>([disk = disk_, name = std::move(name), dir = std::move(dir)] {
    if (dir.empty()) throw TesselError("You need to initialize Tessel or provide a path to store the box.");
    MemoryDisk::Box& box = disk->boxes_[name];
    ++box.counts.opens;
    raise(box.openFailure);
    return std::unique_ptr<StorageBackend>(std::make_unique<MemoryBackend>(disk, name, dir + "/" + name + ".tessel"));
  });
}

MemoryBackend::MemoryBackend(std::shared_ptr<MemoryDisk> disk, std::string name, std::string path)
    : disk_(std::move(disk)), name_(std::move(name)), path_(std::move(path)) {}

async::Future<void> MemoryBackend::initialize(TypeRegistry&, Keystore& keystore) {
  return later<void>([this, &keystore] {
    MemoryDisk::Box& stored = box();
    ++stored.counts.initializations;
    raise(stored.initializeFailure);
    // Copies, as a file backend would decode fresh frames.
    for (const FramePtr& frame : stored.log) keystore.load(std::make_shared<Frame>(*frame));
  });
}

async::Future<void> MemoryBackend::writeFrames(const std::vector<FramePtr>& frames) {
  // Taken at the request, not when the work runs, and counted across the boxes of the disk.
  const std::size_t number = ++disk_->writes_;
  return later<void>([this, number, frames] {
    MemoryDisk::Box& stored = box();
    ++stored.counts.writes;
    // Checked before the loop, so a failed batch leaves both the log and the caller's frames as
    // they were.
    if (auto failure = disk_->writeFailures_.find(number); failure != disk_->writeFailures_.end()) {
      std::rethrow_exception(failure->second);
    }
    for (const FramePtr& frame : frames) {
      // The offset is the frame's index in the log: with 3 frames stored, a batch of 2 gets
      // offsets 3 and 4. Set before the copy, so the stored frame carries it too.
      frame->offset = static_cast<std::int64_t>(stored.log.size());
      frame->length = 1;
      stored.log.push_back(std::make_shared<Frame>(*frame));
    }
  });
}

async::Future<void> MemoryBackend::compact(LiveFrames liveFrames) {
  return later<void>([this, liveFrames = std::move(liveFrames)] {
    MemoryDisk::Box& stored = box();
    ++stored.counts.compactions;
    // Raised before the log is cleared, so a failed compaction loses nothing.
    raise(stored.compactionFailure);
    stored.log.clear();
    for (const FramePtr& frame : liveFrames()) stored.log.push_back(std::make_shared<Frame>(*frame));
  });
}

async::Future<void> MemoryBackend::close() {
  // The log stays on the disk, so opening the name again finds the same frames.
  return later<void>([this] { ++box().counts.closes; });
}

}  // namespace tessel::testing

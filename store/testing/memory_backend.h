#pragma once
// An in-memory stand-in for the box file backend, for tests of the store's own logic.
//
// MemoryDisk plays the directory of box files: per box name, the log of frames written so far.
// MemoryBackendManager opens MemoryBackends on it. They keep the backend's promises:
//  1. `initialize` loads the current frames of the log into the keystore without change events;
//  2. `writeFrames` completes in request order; on success each frame carries a length and an
//     offset; on failure nothing of the batch is in the log;
//  3. compaction is supported;
//  4. `compact` runs after every earlier task and replaces the log with the live frames it asks
//     for then;
//  5. `close` runs after every earlier task.
// Every task completes later: it is posted to the event loop current at the request, and the
// loop runs tasks in the order they were posted.
//
// Faults on request: a given write (by its number on the disk, counting from 1), the next open
// or the next initialisation of a name can be made to fail.

#include <cstddef>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/backend/backend_manager_interface.h"
#include "store/backend/storage_backend.h"

namespace tessel::testing {

class MemoryDisk {
 public:
  struct Counts {
    std::size_t opens = 0;
    std::size_t initializations = 0;
    std::size_t writes = 0;  // writeFrames requests, failed ones included
    std::size_t compactions = 0;
    std::size_t closes = 0;
  };

  // The frames stored for `name`, in the order written.
  std::vector<Frame> log(const std::string& name) const;
  const Counts& counts(const std::string& name);

  // The write with this number (1 = the first write on this disk) fails with `error`.
  void failWrite(std::size_t number, std::exception_ptr error);
  void failNextOpen(const std::string& name, std::exception_ptr error);
  void failNextInitialize(const std::string& name, std::exception_ptr error);
  void failNextCompaction(const std::string& name, std::exception_ptr error);

 private:
  friend class MemoryBackend;
  friend class MemoryBackendManager;

  struct Box {
    std::vector<FramePtr> log;
    Counts counts;
    std::exception_ptr openFailure;
    std::exception_ptr initializeFailure;
    std::exception_ptr compactionFailure;
  };

  std::map<std::string, Box> boxes_;
  std::map<std::size_t, std::exception_ptr> writeFailures_;
  std::size_t writes_ = 0;
};

class MemoryBackendManager final : public BackendManagerInterface {
 public:
  explicit MemoryBackendManager(std::shared_ptr<MemoryDisk> disk) : disk_(std::move(disk)) {}

  async::Future<std::unique_ptr<StorageBackend>> open(std::string name, std::string dir) override;

 private:
  std::shared_ptr<MemoryDisk> disk_;
};

class MemoryBackend final : public StorageBackend {
 public:
  MemoryBackend(std::shared_ptr<MemoryDisk> disk, std::string name, std::string path);

  const std::string& path() const override { return path_; }
  async::Future<void> initialize(TypeRegistry& registry, Keystore& keystore) override;
  async::Future<void> writeFrames(const std::vector<FramePtr>& frames) override;
  bool supportsCompaction() const override { return true; }
  async::Future<void> compact(LiveFrames liveFrames) override;
  async::Future<void> close() override;

 private:
  MemoryDisk::Box& box() { return disk_->boxes_[name_]; }

  std::shared_ptr<MemoryDisk> disk_;
  std::string name_;
  std::string path_;
};

}  // namespace tessel::testing

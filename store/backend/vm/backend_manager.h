#pragma once
// BackendManager: names a box's files, tidies up after an interrupted compaction and opens the
// box file backend.
//
// A box named `name` in directory `dir` has the box file dir/name.tessel, the compaction file
// dir/name.tesselc and the lock file dir/name.lock, joined with the platform's separator.

#include <memory>
#include <string>

#include "async/future.h"
#include "store/backend/backend_manager_interface.h"

namespace tessel {

class BackendManager final : public BackendManagerInterface {
 public:
  explicit BackendManager(char separator) : separator_(separator) {}

  // The manager for this platform: a backslash separator on Windows, a forward slash elsewhere.
  static BackendManager select();

  char separator() const noexcept { return separator_; }

  // Fails with TesselError "You need to initialize Tessel or provide a path to store the box."
  // when `dir` is empty. Otherwise creates `dir` (with its parents) when missing, takes the box's
  // lock (failing at once while another process holds it, before any file of the box is
  // touched), settles which box file to use and completes with an opened StorageBackendVm that
  // holds the lock, not yet initialised.
  async::Future<std::unique_ptr<StorageBackend>> open(std::string name, std::string dir) override;

  // Completes with the box file's path. Only the holder of the box's lock may call it. A box file
  // beside a compaction file wins and the compaction file is deleted; a compaction file alone finished copying and becomes the box
  // file ("Restoring compacted file." on standard output); with neither, an empty box file is
  // created.
  async::Future<std::string> findTesselFileAndCleanUp(std::string name, std::string dir) const;

 private:
  char separator_;
};

}  // namespace tessel

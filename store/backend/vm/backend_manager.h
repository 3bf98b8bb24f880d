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
#include "store/io/environment.h"

namespace tessel {

class BackendManager final : public BackendManagerInterface {
 public:
  // Every file operation of the manager and of the backends it opens goes through `environment`.
  explicit BackendManager(char separator, std::shared_ptr<Environment> environment = Environment::standard())
      : separator_(separator), environment_(std::move(environment)) {}

  // The manager for this platform: a backslash separator on Windows, a forward slash elsewhere.
  // A test hands in an environment of its own (store/io/environment.h) to inject failures into
  // the real file backend or to read the console lines.
  static BackendManager select(std::shared_ptr<Environment> environment = Environment::standard());

  char separator() const noexcept { return separator_; }

  // Fails with TesselError "You need to initialize Tessel or provide a path to store the box."
  // when `dir` is empty. Otherwise creates `dir` (with its parents) when missing, takes the box's
  // lock (failing at once while another process holds it, before any file of the box is
  // touched), settles which box file to use and completes with an opened StorageBackendVm that
  // holds the lock, not yet initialised.
  async::Future<std::unique_ptr<StorageBackend>> open(std::string name, std::string dir) override;

  // Completes with the box file's path. Only the holder of the box's lock may call it. A box file
  // beside a compaction file wins and the compaction file is deleted; a compaction file alone finished copying and becomes the box
  // file ("Restoring compacted file." to the environment's console); with neither, an empty box file is
  // created.
  async::Future<std::string> findTesselFileAndCleanUp(std::string name, std::string dir) const;

 private:
  char separator_;
  std::shared_ptr<Environment> environment_;
};

}  // namespace tessel

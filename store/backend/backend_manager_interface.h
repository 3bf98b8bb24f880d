#pragma once
// BackendManagerInterface: opens the backend of a named box.

#include <memory>
#include <string>

#include "async/future.h"
#include "store/backend/storage_backend.h"

namespace tessel {

class BackendManagerInterface {
 public:
  virtual ~BackendManagerInterface() = default;

  // Completes with an opened backend for the box `name` (already lower-cased) in the directory
  // `dir`, or fails. An empty `dir` fails with TesselError "You need to initialize Tessel or
  // provide a path to store the box.".
  virtual async::Future<std::unique_ptr<StorageBackend>> open(std::string name, std::string dir) = 0;
};

}  // namespace tessel

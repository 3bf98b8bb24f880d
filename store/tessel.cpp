/*
 * Holds the global store in a function-local static; its selector makes a new BackendManager per
 * call.
 */
#include "store/tessel.h"

#include <memory>

#include "store/backend/vm/backend_manager.h"

namespace tessel {

TesselImpl& Tessel() {
  static TesselImpl store([] { return std::make_shared<BackendManager>(BackendManager::select()); });
  return store;
}

}  // namespace tessel

/*
 * Takes a keystore in memory and a file backend through the steps of a box together. `open` fills
 * both, while `startWrite` and `startCompact` are coroutines that change memory around the
 * backend's work. `write` and `compact` run the loop until these end, and hand back a failure as a
 * value instead of throwing it. The free functions turn keys, frames and failures into plain data
 * to compare.
 */
#include "store/backend/vm/reliability/box_driver.h"

#include "store/backend/vm/backend_manager.h"
#include "async/run_until.h"

namespace tessel::reliability {

// The prefix keeps integer and string keys apart in one map: 1 becomes "#1", while "1" becomes
// "'1".
std::string describeKey(const Key& key) { return key.isInt() ? "#" + key.toString() : "'" + key.asString(); }

Contents contentsOf(const Keystore& keystore) {
  Contents contents;
  for (const FramePtr& frame : keystore.frames()) contents[describeKey(frame->key)] = frame->value;
  return contents;
}

void applyFrame(Contents& contents, const Frame& frame) {
  if (frame.deleted) {
    contents.erase(describeKey(frame.key));
  } else {
    contents[describeKey(frame.key)] = frame.value;
  }
}

std::string failureOf(const std::exception_ptr& failure) {
  if (!failure) return "";
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
}

namespace {

async::Future<void> openWithManager(std::unique_ptr<StorageBackend>* backend, std::shared_ptr<Environment> environment,
                                    std::string name, std::string dir) {
  const async::Future<std::unique_ptr<StorageBackend>> opening = BackendManager::select(environment).open(name, dir);
  *backend = co_await opening;
}

}  // namespace

BoxDriver::BoxDriver(async::EventLoop& loop, TypeRegistry& registry, std::string dir, std::string name,
                     std::shared_ptr<Environment> environment)
    : loop_(loop), registry_(registry), dir_(std::move(dir)), name_(std::move(name)), environment_(std::move(environment)) {}

BoxDriver::~BoxDriver() = default;

void BoxDriver::open() {
  // Opened by the manager as a box is: lock first, then the clean-up of the box's files.
  std::unique_ptr<StorageBackend> opened;
  async::runUntil(loop_, openWithManager(&opened, environment_, name_, dir_));
  // The cast is unchecked: it relies on the manager having opened a StorageBackendVm.
  std::unique_ptr<StorageBackendVm> backend(static_cast<StorageBackendVm*>(opened.release()));
  auto keystore = std::make_unique<Keystore>();
  try {
    async::runUntil(loop_, backend->initialize(registry_, *keystore));
  } catch (...) {
    // Release what was opened, as a box does when its open fails; waited for here, so that the
    // next open in this process finds the lock free.
    const std::exception_ptr failure = std::current_exception();
    try {
      async::runUntil(loop_, backend->close());
    } catch (...) {
      // The open's failure is the one to report.
    }
    std::rethrow_exception(failure);
  }
  // Set only once loading has succeeded, so a failed first open leaves isOpen() false.
  backend_ = std::move(backend);
  keystore_ = std::move(keystore);
}

async::Future<void> BoxDriver::startWrite(std::vector<FramePtr> frames) {
  if (frames.empty()) co_return;
  // As a box does: the backend refuses what it cannot store before memory changes.
  const async::Future<void> written = backend_->writeFrames(frames);
  // A refusal is already in the future here; throwing before the transaction begins leaves nothing
  // to cancel.
  if (written.hasError()) std::rethrow_exception(written.error());
  keystore_->beginTransaction(frames);
  try {
    co_await written;
  } catch (...) {
    keystore_->cancelTransaction();
    throw;
  }
  keystore_->commitTransaction();
}

async::Future<void> BoxDriver::startCompact() {
  // The frames are asked for through a callback, so the backend gets the keystore's state at the
  // time it calls, not at the request.
  const async::Future<void> compacted = backend_->compact([this] { return keystore_->writtenFrames(); });
  co_await compacted;
  keystore_->resetDeletedEntries();
}

std::exception_ptr BoxDriver::write(std::vector<FramePtr> frames) {
  try {
    async::runUntil(loop_, startWrite(std::move(frames)));
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

std::exception_ptr BoxDriver::compact() {
  try {
    async::runUntil(loop_, startCompact());
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

std::exception_ptr BoxDriver::close() {
  // Moved out first, so isOpen() is false even when the close fails; the keystore stays, and
  // contents() can still be read.
  std::unique_ptr<StorageBackendVm> backend = std::move(backend_);
  try {
    async::runUntil(loop_, backend->close());
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// Needs an open backend: close() leaves backend_ null.
const std::string& BoxDriver::boxPath() const { return backend_->path(); }

}  // namespace tessel::reliability

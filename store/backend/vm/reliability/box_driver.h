#pragma once
// BoxDriver: drives one box file the way a box does (keystore in memory, batches applied at once
// and taken back when their write fails, compaction from the current frames), with each
// operation waited for on the caller's loop. The reliability tests and their child processes use
// it to put the backend through crashes, cut files and failing file operations. Test utility.

#include <exception>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "async/event_loop.h"
#include "async/future.h"
#include "store/backend/vm/storage_backend_vm.h"
#include "store/box/keystore.h"
#include "store/io/environment.h"
#include "store/registry/type_registry_impl.h"

namespace tessel {
// Readable values in test failure messages.
inline void PrintTo(const Value& value, std::ostream* out) { *out << value.toString(); }
}  // namespace tessel

namespace tessel::reliability {

// What a box holds, as plain data, for comparisons.
using Contents = std::map<std::string, Value>;

std::string describeKey(const Key& key);
Contents contentsOf(const Keystore& keystore);
// Applies frames to contents as the file would when read in that order.
void applyFrame(Contents& contents, const Frame& frame);
// The failure's what(), or "" for none: readable in test expectations.
std::string failureOf(const std::exception_ptr& failure);

class BoxDriver {
 public:
  // The box's files are opened through `environment`, and every file operation goes through it.
  BoxDriver(async::EventLoop& loop, TypeRegistry& registry, std::string dir, std::string name,
            std::shared_ptr<Environment> environment = Environment::standard());
  ~BoxDriver();

  // Settles the box file, opens the backend and loads it. Throws what the open throws.
  void open();
  bool isOpen() const { return backend_ != nullptr; }

  // A batch: applied in memory, then written; taken back out of memory when the write fails.
  // Answers the write's failure, or null.
  std::exception_ptr write(std::vector<FramePtr> frames);
  std::exception_ptr compact();
  // The same without waiting: the batch is applied in memory at once, and committed or taken
  // back when its write completes; operations started one after the other queue in that order.
  async::Future<void> startWrite(std::vector<FramePtr> frames);
  async::Future<void> startCompact();
  std::exception_ptr close();

  const Keystore& keystore() const { return *keystore_; }
  Contents contents() const { return contentsOf(*keystore_); }
  StorageBackendVm& backend() { return *backend_; }
  const std::string& boxPath() const;

 private:
  async::EventLoop& loop_;
  TypeRegistry& registry_;
  std::string dir_;
  std::string name_;
  std::shared_ptr<Environment> environment_;
  std::unique_ptr<Keystore> keystore_;
  std::unique_ptr<StorageBackendVm> backend_;
};

}  // namespace tessel::reliability

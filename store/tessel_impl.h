#pragma once
// TesselImpl: the store object. It knows the directory of the box files, opens named boxes,
// hands out open boxes by name and closes them all. It is also the type registry: adapters are
// registered on it, and its boxes hand it to their backends to decode and encode values.
//
// Box names are lower-cased by every operation: names that differ only in letter case name the
// same box. The program uses the one global store object (`Tessel()`, store/tessel.h); tests may
// make stores of their own.
//
// All operations run on one thread, the one running the event loop the store is used on.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "async/future.h"
#include "store/backend/backend_manager_interface.h"
#include "store/box/box_impl.h"
#include "store/recovery.h"
#include "store/registry/type_registry_impl.h"

namespace tessel {

class TesselImpl : public TypeRegistryImpl {
 public:
  // Makes the backend manager for this platform; called for the default manager at its first
  // use and by every `init`.
  using ManagerSelector = std::function<std::shared_ptr<BackendManagerInterface>()>;
  // Looks up the user's documents directory. The application installs it, and makes sure
  // whatever the lookup needs from its toolkit is ready before answering.
  using DocumentsDirectoryProvider = std::function<async::Future<std::string>()>;

  // A store with the three internal adapters registered: DateTimeWithTimezoneAdapter (18),
  // DateTimeAdapter (16) and BigIntAdapter (17), in that order.
  explicit TesselImpl(ManagerSelector selectManager);
  ~TesselImpl() override;
  TesselImpl(const TesselImpl&) = delete;
  TesselImpl& operator=(const TesselImpl&) = delete;

  // Roots the box files in `path` and selects the backend manager.
  void init(std::string path);

  // `init` with the user's documents directory, as the installed provider reports it. Fails with
  // TesselError when no provider is installed.
  async::Future<void> initPlume();
  void setDocumentsDirectoryProvider(DocumentsDirectoryProvider provider);

  // Completes with the open box, opening it first when needed. Opens of one name that overlap
  // share one open; when it fails, all of them fail with its failure.
  async::Future<std::shared_ptr<Box>> openBox(std::string name);

  // The open box, for values of `valueType`. Raises TesselError when the box is not open, or is
  // open for another value type.
  std::shared_ptr<Box> box(std::string name, std::string_view valueType = kDynamicType) const;

  bool isBoxOpen(std::string name) const;

  // The open box, or nullptr; no value-type test.
  std::shared_ptr<BoxBaseImpl> getBoxWithoutCheckInternal(std::string name) const;

  // Forgets the name, pending or open; a closing box calls it.
  void unregisterBox(std::string name);

  // Closes every open box; fails with the first failure, after all have finished.
  async::Future<void> close();

  // Every damaged tail cut off by a successful open of this store, in the order of the opens:
  // where each box file was cut and where the cut bytes were kept. Stays after the box closes.
  const std::vector<Recovery>& recoveries() const noexcept { return recoveries_; }

  // The directory of the box files; empty until `init`.
  const std::string& homePath() const noexcept { return homePath_; }

 private:
  BackendManagerInterface& manager();

  ManagerSelector selectManager_;
  std::shared_ptr<BackendManagerInterface> defaultManager_;
  std::shared_ptr<BackendManagerInterface> managerOverride_;
  std::string homePath_;
  DocumentsDirectoryProvider documentsDirectory_;
  std::unordered_map<std::string, std::shared_ptr<BoxImpl>> boxes_;
  std::unordered_map<std::string, async::Future<void>> pendingOpens_;
  std::vector<Recovery> recoveries_;
};

}  // namespace tessel

#include "store/tessel_impl.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "async/detach.h"
#include "store/adapters/builtin_adapters.h"
#include "store/errors.h"

namespace tessel {
namespace {

// Box names are ASCII in practice; letters outside ASCII are left as they are.
std::string lowerCase(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return name;
}

}  // namespace

TesselImpl::TesselImpl(ManagerSelector selectManager) : selectManager_(std::move(selectManager)) {
  registerBuiltinAdapters(*this);
}

TesselImpl::~TesselImpl() = default;

void TesselImpl::init(std::string path) {
  homePath_ = std::move(path);
  managerOverride_ = selectManager_();
}

void TesselImpl::setDocumentsDirectoryProvider(DocumentsDirectoryProvider provider) {
  documentsDirectory_ = std::move(provider);
}

async::Future<void> TesselImpl::initPlume() {
  if (!documentsDirectory_) {
    throw TesselError("No documents directory is available. Call Tessel.init() with the path to store the boxes.");
  }
  std::string path = co_await documentsDirectory_();
  init(std::move(path));
}

BackendManagerInterface& TesselImpl::manager() {
  if (managerOverride_) return *managerOverride_;
  if (!defaultManager_) defaultManager_ = selectManager_();
  return *defaultManager_;
}

async::Future<std::shared_ptr<Box>> TesselImpl::openBox(std::string name) {
  name = lowerCase(std::move(name));
  if (isBoxOpen(name)) co_return box(name);

  if (auto pending = pendingOpens_.find(name); pending != pendingOpens_.end()) {
    const async::Future<void> shared = pending->second;
    co_await shared;
    co_return box(name);
  }

  async::Promise<void> opened;
  pendingOpens_.emplace(name, opened.future());
  std::shared_ptr<BoxImpl> constructed;
  std::exception_ptr failure;
  try {
    // A named future: GCC 12 mishandles temporaries that live across a co_await.
    async::Future<std::unique_ptr<StorageBackend>> opening = manager().open(name, homePath_);
    std::unique_ptr<StorageBackend> backend = co_await opening;
    constructed = std::make_shared<BoxImpl>(*this, name, defaultKeyComparator, defaultCompactionStrategy,
                                            std::move(backend));
    co_await constructed->initialize();
    if (std::optional<Recovery> recovery = constructed->backend().recovery()) recoveries_.push_back(std::move(*recovery));
    boxes_[name] = constructed;
    opened.setValue();
    pendingOpens_.erase(name);
    co_return constructed;
  } catch (...) {
    failure = std::current_exception();
  }
  // Releases whatever the half-made box has taken (its files, its lock) before the open fails, so
  // that an open tried again at once does not find the box locked by its own failed attempt.
  if (constructed) {
    const async::Future<void> closed = constructed->close();
    try {
      co_await closed;
    } catch (...) {
      // The open's failure is the one to report.
    }
  }
  opened.setError(failure);
  pendingOpens_.erase(name);
  std::rethrow_exception(failure);
}

std::shared_ptr<Box> TesselImpl::box(std::string name, std::string_view valueType) const {
  name = lowerCase(std::move(name));
  auto it = boxes_.find(name);
  if (it == boxes_.end()) throw TesselError("Box not found. Did you forget to call Tessel.openBox()?");
  if (it->second->valueType() != valueType) {
    throw TesselError("The box \"" + name + "\" is already open and of type Box<" + it->second->valueType() + ">.");
  }
  return it->second;
}

bool TesselImpl::isBoxOpen(std::string name) const { return boxes_.contains(lowerCase(std::move(name))); }

std::shared_ptr<BoxBaseImpl> TesselImpl::getBoxWithoutCheckInternal(std::string name) const {
  auto it = boxes_.find(lowerCase(std::move(name)));
  return it != boxes_.end() ? it->second : nullptr;
}

void TesselImpl::unregisterBox(std::string name) {
  // Not the pending open of the name: an open that fails closes its half-made box, and an open
  // of the same name meanwhile waits for that to finish.
  boxes_.erase(lowerCase(std::move(name)));
}

async::Future<void> TesselImpl::close() {
  // Each box leaves the table while it closes: work from a snapshot.
  std::vector<async::Future<void>> closing;
  closing.reserve(boxes_.size());
  for (const auto& [name, box] : std::vector<std::pair<std::string, std::shared_ptr<BoxImpl>>>(boxes_.begin(), boxes_.end())) {
    closing.push_back(box->close());
  }
  std::exception_ptr firstFailure;
  for (const async::Future<void>& done : closing) {
    try {
      co_await done;
    } catch (...) {
      if (!firstFailure) firstFailure = std::current_exception();
    }
  }
  if (firstFailure) std::rethrow_exception(firstFailure);
}

}  // namespace tessel

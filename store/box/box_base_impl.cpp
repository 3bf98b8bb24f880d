#include "store/box/box_base_impl.h"

#include <utility>

#include "store/errors.h"
#include "store/tessel_impl.h"

namespace tessel {
namespace {

constexpr const char* kBoxClosed = "Box has already been closed.";
constexpr const char* kKeyNotStorable =
    "Cannot store the key: keys are integers from 0 to 4294967295 or strings of at most 255 UTF-8 bytes.";

}  // namespace

BoxBaseImpl::BoxBaseImpl(TesselImpl& store, std::string name, KeyComparator comparator,
                         CompactionStrategy compactionStrategy, std::unique_ptr<StorageBackend> backend)
    : store_(store),
      name_(std::move(name)),
      compactionStrategy_(compactionStrategy),
      backend_(std::move(backend)),
      keystore_(comparator, std::make_unique<ChangeNotifier>()) {}

BoxBaseImpl::~BoxBaseImpl() = default;

void BoxBaseImpl::checkOpen() const {
  if (!open_) throw TesselError(kBoxClosed);
}

std::size_t BoxBaseImpl::length() const {
  checkOpen();
  return keystore_.length();
}

async::Future<void> BoxBaseImpl::initialize() { return backend_->initialize(store_, keystore_); }

async::Future<void> BoxBaseImpl::put(Key key, Value value) {
  if (!key.isStorable()) return async::Future<void>::failed(std::make_exception_ptr(ArgumentError(kKeyNotStorable)));
  return _writeFrame(std::make_shared<Frame>(std::move(key), std::move(value)));
}

async::Future<void> BoxBaseImpl::putAll(std::vector<std::pair<Key, Value>> entries) {
  // Keys the file format cannot hold are refused here, before any frame exists, rather than
  // by the encoder after the batch is already in memory.
  for (const auto& [key, value] : entries) {
    if (!key.isStorable()) {
      return async::Future<void>::failed(std::make_exception_ptr(ArgumentError(kKeyNotStorable)));
    }
  }
  std::vector<FramePtr> frames;
  frames.reserve(entries.size());
  for (auto& [key, value] : entries) frames.push_back(std::make_shared<Frame>(std::move(key), std::move(value)));
  return _writeFrames(std::move(frames));
}

async::Future<void> BoxBaseImpl::delete_(Key key) {
  std::vector<Key> keys;
  keys.push_back(std::move(key));
  return deleteAll(std::move(keys));
}

async::Future<void> BoxBaseImpl::deleteAll(std::vector<Key> keys) {
  std::vector<FramePtr> frames;
  for (Key& key : keys) {
    if (keystore_.containsKey(key)) frames.push_back(std::make_shared<Frame>(Frame::makeDeleted(std::move(key))));
  }
  return _writeFrames(std::move(frames));
}

async::Future<void> BoxBaseImpl::_writeFrames(std::vector<FramePtr> frames) {
  if (!open_) return async::Future<void>::failed(std::make_exception_ptr(TesselError(kBoxClosed)));
  if (frames.empty()) return async::Future<void>::ready();
  if (std::exception_ptr refused = _handToBackend(frames)) return async::Future<void>::failed(refused);
  return _pending(keystore_.beginTransaction(std::move(frames)));
}

async::Future<void> BoxBaseImpl::_writeFrame(FramePtr frame) {
  if (!open_) return async::Future<void>::failed(std::make_exception_ptr(TesselError(kBoxClosed)));
  if (std::exception_ptr refused = _handToBackend(std::span<const FramePtr>(&frame, 1))) {
    return async::Future<void>::failed(refused);
  }
  return _pending(keystore_.beginTransaction(std::move(frame)));
}

std::exception_ptr BoxBaseImpl::_handToBackend(std::span<const FramePtr> frames) {
  try {
    // A pointer is all the callback holds (so it is kept without an allocation); the box holds
    // itself while it waits for any batch.
    backend_->writeFramesThen(frames, [this](std::exception_ptr failure) { _written(failure); });
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

async::Future<void> BoxBaseImpl::_pending(bool inTransaction) {
  if (pendingWrites_.empty()) heldWhileWriting_ = shared_from_this();
  pendingWrites_.push_back(PendingWrite{inTransaction, {}});
  return pendingWrites_.back().done.future();
}

void BoxBaseImpl::_written(std::exception_ptr failure) noexcept {
  // Declared first, so let go of last: the box may go with it.
  std::shared_ptr<BoxBaseImpl> lastHold;
  PendingWrite write = std::move(pendingWrites_.front());
  pendingWrites_.pop_front();
  if (pendingWrites_.empty()) lastHold = std::move(heldWhileWriting_);
  if (failure) {
    if (write.inTransaction) keystore_.cancelTransaction();
    write.done.setError(failure);
    return;
  }
  if (write.inTransaction) {
    keystore_.commitTransaction();
    // The write's outcome is its own frame's: it completes now, in request order, and a
    // compaction that its commit starts never turns it into a failure (its value stays, and
    // comes back at the next open). A box that is closing starts none: its close comes next.
    // A compaction runs without anyone waiting for it: the backend says its failure on the
    // console, and turns compaction off.
    if (open_ && compactionStrategy_(keystore_.length(), keystore_.deletedEntries())) static_cast<void>(compact());
  }
  write.done.setValue();
}

async::Future<void> BoxBaseImpl::performCompactionIfNeeded() {
  if (compactionStrategy_(keystore_.length(), keystore_.deletedEntries())) return compact();
  return async::Future<void>::ready();
}

async::Future<void> BoxBaseImpl::compact() {
  auto self = shared_from_this();
  checkOpen();
  if (!backend_->supportsCompaction() || keystore_.deletedEntries() == 0) co_return;
  // What to keep is settled when the compaction runs: batches queued before it may still fail,
  // and batches queued after it may still be unwritten.
  // Named, not awaited inline: GCC 12 mishandles temporaries that live across a co_await.
  const async::Future<void> compaction = backend_->compact([this] { return keystore_.writtenFrames(); });
  co_await compaction;
  keystore_.resetDeletedEntries();
}

async::Future<void> BoxBaseImpl::close() {
  auto self = shared_from_this();
  if (!open_) co_return;
  open_ = false;
  co_await keystore_.close();
  store_.unregisterBox(name_);
  co_await backend_->close();
}

}  // namespace tessel

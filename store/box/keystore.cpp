#include "store/box/keystore.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>
#include <utility>

namespace tessel {

bool KeyTransaction::adds(const Key& key) const { return std::find(added.begin(), added.end(), key) != added.end(); }

Keystore::Keystore(KeyComparator comparator, std::unique_ptr<ChangeNotifier> notifier)
    : notifier_(std::move(notifier)), index_(comparator) {}

FramePtr Keystore::store(const Key& key, const FramePtr& frame) {
  index_.insert(key, frame);
  return byKey_.assign(frame);
}

FramePtr Keystore::remove(const Key& key) {
  FramePtr previous = byKey_.erase(key);
  if (previous) index_.delete_(key);
  return previous;
}

FramePtr Keystore::insert(FramePtr frame, bool notify) {
  FramePtr previous = frame->deleted ? remove(frame->key) : store(frame->key, frame);
  if (previous) ++deletedEntries_;
  if (notify && (!frame->deleted || previous)) notifier_->notify(*frame);
  return previous;
}

bool Keystore::beginTransaction(const std::vector<FramePtr>& frames) {
  KeyTransaction transaction;
  // A key that comes back within one batch replaces the batch's own frame; only the frame from
  // before the batch is worth bringing back.
  std::unordered_set<Key, KeyHash> touched;
  const bool mayRepeat = frames.size() > 1;
  for (const FramePtr& frame : frames) {
    const bool firstTouch = !mayRepeat || touched.insert(frame->key).second;
    if (!frame->deleted) transaction.added.push_back(frame->key);
    FramePtr previous = insert(frame);
    if (previous && firstTouch) transaction.deleted.emplace(frame->key, std::move(previous));
  }
  if (transaction.added.empty() && transaction.deleted.empty()) return false;
  transactions_.push_back(std::move(transaction));
  return true;
}

void Keystore::commitTransaction() {
  if (transactions_.empty()) throw std::logic_error("commitTransaction without a pending transaction");
  transactions_.pop_front();
}

void Keystore::cancelTransaction() {
  if (transactions_.empty()) throw std::logic_error("cancelTransaction without a pending transaction");
  KeyTransaction cancelled = std::move(transactions_.front());
  transactions_.pop_front();

  // What the cancelled batch replaced goes back, or is handed to the oldest newer batch that
  // touched the key, which will bring it back should it fail too.
  for (auto& [key, frame] : cancelled.deleted) {
    bool handedOver = false;
    for (KeyTransaction& newer : transactions_) {
      auto it = newer.deleted.find(key);
      if (it != newer.deleted.end()) {
        it->second = frame;
        handedOver = true;
        break;
      }
      if (newer.adds(key)) {
        newer.deleted.emplace(key, frame);
        handedOver = true;
        break;
      }
    }
    if (!handedOver) {
      store(key, frame);
      notifier_->notify(*frame);
    }
  }

  // What the cancelled batch stored comes out, unless a newer batch has changed the key since.
  std::unordered_set<Key, KeyHash> done;
  for (const Key& key : cancelled.added) {
    if (!done.insert(key).second) continue;
    const bool replaced = cancelled.deleted.contains(key);
    bool mentioned = false;
    for (KeyTransaction& newer : transactions_) {
      auto it = newer.deleted.find(key);
      if (it != newer.deleted.end()) {
        if (!replaced) newer.deleted.erase(it);
        mentioned = true;
        break;
      }
      if (newer.adds(key)) {
        mentioned = true;
        break;
      }
    }
    if (!mentioned && !replaced) {
      remove(key);
      notifier_->notify(BoxEvent{key, std::nullopt});
    }
  }
}

std::vector<FramePtr> Keystore::frames() const {
  std::vector<FramePtr> result;
  result.reserve(index_.length());
  for (const auto& node : index_) result.push_back(node.value());
  return result;
}

async::Future<void> Keystore::close() { return notifier_->close(); }

}  // namespace tessel

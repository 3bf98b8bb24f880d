#include "store/box/keystore.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tessel {

bool KeyTransaction::adds(const Key& key) const {
  const std::span<const FramePtr> batch = frames();
  return std::any_of(batch.begin(), batch.end(), [&key](const FramePtr& frame) { return !frame->deleted && frame->key == key; });
}

Keystore::Keystore(KeyComparator comparator, std::unique_ptr<ChangeNotifier> notifier)
    : notifier_(std::move(notifier)), comparator_(comparator), index_(comparator) {}

FramePtr Keystore::store(const Key&, const FramePtr& frame) {
  orderStale_ = true;
  return byKey_.assign(frame);
}

FramePtr Keystore::remove(const Key& key) {
  FramePtr previous = byKey_.erase(key);
  if (previous) orderStale_ = true;
  return previous;
}

FramePtr Keystore::insert(FramePtr frame, bool notify) {
  FramePtr previous = frame->deleted ? remove(frame->key) : store(frame->key, frame);
  if (previous) ++deletedEntries_;
  if (notify && (!frame->deleted || previous)) notifier_->notify(*frame);
  return previous;
}

void Keystore::load(FramePtr frame) {
  const FramePtr previous = frame->deleted ? remove(frame->key) : store(frame->key, frame);
  if (previous) ++deletedEntries_;
}

void Keystore::ensureOrder() const {
  if (!orderStale_) return;
  std::vector<const FramePtr*> live;
  live.reserve(byKey_.size());
  byKey_.forEach([&live](const FramePtr& frame) { live.push_back(&frame); });
  const KeyComparator compare = comparator_;
  if (compare == defaultKeyComparator) {
    // The default order puts every integer key before every string key, and integers compare
    // as numbers: those sort on a copy of the number, without touching the frames.
    const auto firstString = std::partition(live.begin(), live.end(), [](const FramePtr* f) { return (*f)->key.isInt(); });
    std::vector<std::pair<std::int64_t, const FramePtr*>> ints;
    ints.reserve(static_cast<std::size_t>(firstString - live.begin()));
    for (auto it = live.begin(); it != firstString; ++it) ints.emplace_back((**it)->key.asInt(), *it);
    std::sort(ints.begin(), ints.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < ints.size(); ++i) live[i] = ints[i].second;
    std::sort(firstString, live.end(), [compare](const FramePtr* a, const FramePtr* b) { return compare((*a)->key, (*b)->key) < 0; });
  } else {
    std::sort(live.begin(), live.end(), [compare](const FramePtr* a, const FramePtr* b) { return compare((*a)->key, (*b)->key) < 0; });
  }
  auto next = live.begin();
  index_.assignSorted(live.size(), [&next] {
    const FramePtr& frame = **next++;
    return std::pair<Key, FramePtr>(frame->key, frame);
  });
  // Only now: a rebuild that threw (no memory for a node, a comparison that failed) has left the
  // order stale, and the next request builds it again.
  orderStale_ = false;
}

bool Keystore::beginTransaction(std::vector<FramePtr> frames) {
  KeyTransaction transaction;
  bool stores = false;
  for (const FramePtr& frame : frames) {
    stores = stores || !frame->deleted;
    FramePtr previous = insert(frame);
    // The first frame a key had before the batch is the one to bring back: a later touch of the
    // key within the batch finds its entry there and leaves it.
    if (previous) transaction.deleted.try_emplace(frame->key, std::move(previous));
  }
  // A key the batch added and then touched again has the batch's own frame as its entry: it
  // had none before the batch. Found here, once per batch, rather than with a set of every key
  // the batch touches, which cost a batch of new keys a node per frame.
  if (frames.size() > 1 && !transaction.deleted.empty()) {
    std::vector<const Frame*> own;
    own.reserve(frames.size());
    for (const FramePtr& frame : frames) own.push_back(frame.get());
    std::sort(own.begin(), own.end(), std::less<>());
    std::erase_if(transaction.deleted, [&own](const auto& entry) {
      return std::binary_search(own.begin(), own.end(), entry.second.get(), std::less<>());
    });
  }
  if (!stores && transaction.deleted.empty()) return false;
  transaction.several = std::move(frames);
  transactions_.push_back(std::move(transaction));
  return true;
}

bool Keystore::beginTransaction(FramePtr frame) {
  KeyTransaction transaction;
  FramePtr previous = insert(frame);
  if (frame->deleted && !previous) return false;
  if (previous) transaction.deleted.emplace(frame->key, std::move(previous));
  transaction.single = std::move(frame);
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
  for (const FramePtr& stored : cancelled.frames()) {
    if (stored->deleted) continue;
    const Key& key = stored->key;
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
  ensureOrder();
  std::vector<FramePtr> result;
  result.reserve(index_.length());
  for (const auto& node : index_) result.push_back(node.value());
  return result;
}

std::vector<FramePtr> Keystore::writtenFrames() const {
  if (transactions_.empty()) return frames();
  // Walking the pending batches from the newest back, `after` holds each key's state after the
  // batch being looked at (nullptr: absent); the first written batch that touched a key settles it.
  std::unordered_map<Key, FramePtr, KeyHash> after;
  std::unordered_map<Key, FramePtr, KeyHash> settled;
  const auto visit = [&](const KeyTransaction& batch, const Key& key) {
    if (settled.contains(key)) return;
    auto state = after.find(key);
    if (state == after.end()) {
      const FramePtr* current = byKey_.find(key);
      state = after.emplace(key, current ? *current : nullptr).first;
    }
    if (batch.written()) {
      settled.emplace(key, state->second);
      return;
    }
    const auto before = batch.deleted.find(key);
    state->second = before != batch.deleted.end() ? before->second : nullptr;
  };
  for (auto batch = transactions_.rbegin(); batch != transactions_.rend(); ++batch) {
    for (const auto& [key, frame] : batch->deleted) visit(*batch, key);
    for (const FramePtr& frame : batch->frames()) {
      if (!frame->deleted) visit(*batch, frame->key);
    }
  }
  for (auto& [key, frame] : after) settled.emplace(key, frame);

  std::vector<FramePtr> result;
  result.reserve(byKey_.size());
  byKey_.forEach([&](const FramePtr& frame) {
    if (!settled.contains(frame->key)) result.push_back(frame);
  });
  for (const auto& [key, frame] : settled) {
    if (frame) result.push_back(frame);
  }
  return result;
}

async::Future<void> Keystore::close() { return notifier_->close(); }

}  // namespace tessel

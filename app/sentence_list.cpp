#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/my_home_page_state.h"
#include "async/detach.h"
#include "store/errors.h"

namespace lirra {

// Keys 0, 1, 2, ... up to the first key without a value: the import ends every grade's set with
// such a gap, so records left beyond it from an older, longer set stay hidden.
MyHomePageState::Ordered MyHomePageState::_ordered(const tessel::Box& box) {
  SentenceList fresh;
  SentenceList remembered;
  for (std::int64_t k = 0;; ++k) {
    const tessel::Value value = box.get(k);
    if (value.isNull()) break;
    auto record = value.as<SentenceModel>();
    if (!record) {
      counts_[box.name()] = std::nullopt;
      throw tessel::TypeError("Key " + std::to_string(k) + " holds a " + value.typeName() + ", not a SentenceModel.");
    }
    if (record->level() == 0) {
      fresh.push_back(std::move(record));
    } else if (record->level() == 1) {
      remembered.push_back(std::move(record));
    }
  }
  Ordered ordered;
  ordered.remembered = static_cast<int>(remembered.size());
  ordered.rows = std::move(fresh);
  ordered.rows.insert(ordered.rows.end(), remembered.begin(), remembered.end());
  counts_[box.name()] = GradeProgress{.remembered = ordered.remembered, .total = static_cast<int>(ordered.rows.size())};
  return ordered;
}

async::Future<SentenceList> MyHomePageState::_fetch() {
  try {
    return async::Future<SentenceList>::ready(_ordered(*store_.box(boxName)).rows);
  } catch (...) {
    return async::Future<SentenceList>::failed(std::current_exception());
  }
}

SentenceList MyHomePageState::fetchSentences() {
  Ordered ordered = _ordered(*store_.box(boxName));
  rememberedCount = ordered.remembered;
  return std::move(ordered.rows);
}

std::optional<GradeProgress> MyHomePageState::progressOf(int g) {
  const std::string name = gradeBoxName(g);
  if (!store_.isBoxOpen(name)) return std::nullopt;
  const auto box = store_.box(name);
  auto known = counts_.find(box->name());
  if (known == counts_.end()) {
    try {
      _ordered(*box);
    } catch (const std::exception&) {
      // Counted as none: the box holds something the lists cannot show either.
    }
    known = counts_.find(box->name());
    if (known == counts_.end()) return std::nullopt;
  }
  if (!known->second || known->second->total == 0) return std::nullopt;
  return known->second;
}

void MyHomePageState::tapSentence(int index, const std::shared_ptr<SentenceModel>& record) {
  playStep = 0;
  sideOrder = 0;
  currentSentence = record;
  async::detach(playMedia());
  selectedIndex = index;
  rebuild();
}

void MyHomePageState::highlightSentence(int index) {
  selectedIndex = index;
  rebuild();
}

void MyHomePageState::swipeSentence(const std::shared_ptr<SentenceModel>& record) {
  storeRecord(store_.box(boxName), withLevel(*record, record->level() == 0 ? 1 : 0));
  rebuild();
}

void MyHomePageState::randomPlay() {
  playMediaLoop();
  // Landscape only while a drill runs: an empty grade, or a list not ready, leaves the screen
  // free to turn as before.
  if (remainingRounds > 0) {
    async::detach(device_->setPreferredOrientations({sdk::Orientation::LandscapeRight, sdk::Orientation::LandscapeLeft}));
  }
  rebuild();
}

}  // namespace lirra

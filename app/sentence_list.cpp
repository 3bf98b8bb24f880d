#include <exception>
#include <memory>

#include "app/my_home_page_state.h"
#include "async/detach.h"
#include "store/errors.h"

namespace lirra {
namespace {

// Keys 0, 1, 2, ... up to the first key without a value: the import ends every grade's set with
// such a gap, so records left beyond it from an older, longer set stay hidden.
SentenceList orderedSentences(const tessel::Box& box) {
  SentenceList fresh;
  SentenceList remembered;
  for (std::int64_t k = 0;; ++k) {
    const tessel::Value value = box.get(k);
    if (value.isNull()) break;
    auto record = value.as<SentenceModel>();
    if (!record) throw tessel::TypeError("Key " + std::to_string(k) + " holds a " + value.typeName() + ", not a SentenceModel.");
    if (record->level() == 0) {
      fresh.push_back(std::move(record));
    } else if (record->level() == 1) {
      remembered.push_back(std::move(record));
    }
  }
  fresh.insert(fresh.end(), remembered.begin(), remembered.end());
  return fresh;
}

}  // namespace

async::Future<SentenceList> MyHomePageState::_fetch() {
  try {
    return async::Future<SentenceList>::ready(orderedSentences(*store_.box(boxName)));
  } catch (...) {
    return async::Future<SentenceList>::failed(std::current_exception());
  }
}

SentenceList MyHomePageState::fetchSentences() {
  SentenceList list = orderedSentences(*store_.box(boxName));
  rememberedCount = 0;
  for (const auto& record : list) {
    if (record->level() == 1) ++rememberedCount;
  }
  return list;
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

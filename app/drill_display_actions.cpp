#include "app/my_home_page_state.h"
#include "async/detach.h"

namespace lirra {

void MyHomePageState::markSentence(const std::shared_ptr<SentenceModel>& shown) {
  if (!shown) return;
  const std::shared_ptr<tessel::Box> box = store_.box(boxName);
  // What the box holds for that sentence now: a mark given twice before the display caught up
  // flips it back, as the button's second press does. A sentence the box does not hold (no
  // longer, or another grade's, shown before a grade switch) is neither brought back nor taken
  // for the one of the same number.
  const std::shared_ptr<SentenceModel> stored = box->get(shown->id()).as<SentenceModel>();
  if (!stored || stored->name() != shown->name()) return;
  auto marked = withLevel(*stored, stored->level() ^ 1);
  storeRecord(box, marked);
  // The box holds the marked record now: where it is the sentence shown or played, it takes that
  // one's place, and the next pick of the drill must see it in its new group.
  if (shownSentence && shownSentence->id() == marked->id()) shownSentence = marked;
  if (currentSentence == stored || currentSentence == shown) currentSentence = marked;
  drillList = fetchSentences();
  rebuild();
}

void MyHomePageState::stopDrill() {
  async::detach(device_->setWakeLock(false));
  remainingRounds = 0;
  async::detach(device_->setPreferredOrientations(allOrientations()));
  rebuild();
}

void MyHomePageState::repeatClip() { async::detach(playMedia()); }

}  // namespace lirra

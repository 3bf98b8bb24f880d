#include "app/my_home_page_state.h"
#include "async/detach.h"

namespace lirra {

void MyHomePageState::markCurrent() {
  auto marked = withLevel(*currentSentence, currentSentence->level() ^ 1);
  storeRecord(store_.box(boxName), marked);
  // The box holds the marked record now: it is the current one, and the next pick of the drill
  // must see it in its new group.
  currentSentence = std::move(marked);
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

#include "app/my_home_page_state.h"
#include "async/detach.h"

namespace lirra {

void MyHomePageState::markCurrent() {
  currentSentence->setLevel(currentSentence->level() ^ 1);
  async::detach(store_.box(boxName)->put(currentSentence->id(), boxValue(currentSentence)));
  // The next pick of the drill must see the sentence in its new group.
  drillList = fetchSentences();
  rebuild();
}

void MyHomePageState::stopDrill() {
  async::detach(device_->setWakeLock(false));
  remainingRounds = 0;
  async::detach(device_->setPreferredOrientations(allOrientations()));
  rebuild();
}

}  // namespace lirra

#include <algorithm>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/my_home_page_state.h"
#include "async/detach.h"

namespace lirra {
namespace {

constexpr int kDrillRounds = 100;
// The drill picks from the first entries of drillList, which are the sentences not yet
// remembered.
constexpr std::int64_t kPickRange = 15;
// One try in this many is moved to the remembered tail of drillList.
constexpr std::int64_t kRememberedOdds = 7;
constexpr int kPickTries = 5;
// The pause between the two sides of a sentence; it stands in for a side that has no clip.
constexpr const char* kPauseClip = "space.mp3";

}  // namespace

void MyHomePageState::playMediaLoop() {
  drillList = fetchSentences();
  if (getRandomIndex()) {
    playStep = 0;
    remainingRounds = kDrillRounds;
    async::detach(device_->setWakeLock(true));
    async::detach(playMedia());
  }
}

bool MyHomePageState::getRandomIndex() {
  const auto n = static_cast<std::int64_t>(drillList.size());
  if (n == 0) return false;
  RandomDraw draw = random_();
  const std::int64_t range = std::min(n, kPickRange);
  std::int64_t c = 0;
  for (int attempt = 0; attempt < kPickTries; ++attempt) {
    c = draw(range);
    if (rememberedCount > 0 && draw(kRememberedOdds) == 0) c = n - rememberedCount + draw(rememberedCount);
    if (c != lastRandomIndex) {
      lastRandomIndex = static_cast<int>(c);
      break;
    }
  }
  currentSentence = drillList[static_cast<std::size_t>(c)];
  sideOrder = static_cast<int>(draw(2));
  return true;
}

async::Future<void> MyHomePageState::playMedia() {
  auto keepAlive = shared_from_this();
  const std::uint64_t play = ++plays_;
  std::optional<std::string> noSound;
  try {
    co_await _playMedia(play);
  } catch (const SoundUnavailable& error) {
    noSound = error.what();
  }
  // Without sound a drill cannot go on: no clip would end to start the next step, and the
  // display would stand on a sentence for ever.
  if (!noSound || play != plays_) co_return;
  if (remainingRounds > 0) _endDrill();
  _tell(soundFailure, "No sound device: " + *noSound);
}

async::Future<void> MyHomePageState::_playMedia(std::uint64_t play) {
  // A newer play (a tap on another row while this one is still starting) takes over the player:
  // this one makes no further call once it sees that, so only the newer one's clips play. Nor
  // once the page is disposed: the player then refuses every call.
  const auto superseded = [this, play] { return disposed_ || play != plays_; };
  if (superseded()) co_return;
  co_await player->stop();
  if (superseded()) co_return;
  co_await player->release();
  if (superseded()) co_return;
  if (playStep == 0 || playStep == 2) {
    // The side still hidden at step 0 carries a trailing "." so that step 2, which reveals it,
    // changes its text and so starts a fresh colour sweep.
    const std::shared_ptr<SentenceModel> sentence = currentSentence;
    const bool nameSide = (playStep == 0) == (sideOrder == 0);
    std::string first = sentence->name();
    std::string second = sentence->value();
    ui::Color pronounce = ui::colors::grey;
    if (playStep == 0 && sideOrder == 0) second += ".";
    if (playStep == 0 && sideOrder == 1) {
      first += ".";
      pronounce = ui::colors::black;
    }
    co_await player->clearCache();
    if (superseded()) co_return;
    // The side's own clip; when it is missing, the other side's, so that the learner hears the
    // sentence at least in one voice.
    const std::string base = assetFolder + "/" + std::to_string(sentence->id());
    const std::string nameClip = base + ".mp3";
    const std::string valueClip = base + "v.mp3";
    const std::vector<std::string> clips = nameSide ? std::vector{nameClip, valueClip} : std::vector{valueClip, nameClip};
    std::vector<std::string> missing;
    for (const std::string& clip : clips) {
      bool set = true;
      try {
        co_await player->setSourceAsset(clip);
      } catch (const AssetMissing& error) {
        set = false;
        missing.push_back(error.what());
      }
      if (superseded()) co_return;
      if (set) break;
    }
    const bool silent = missing.size() == 2;
    // The texts change with the sound that speaks them, and the sentence the display names and
    // marks with them. A sentence with no clip at all is shown too, and says so.
    firstText = std::move(first);
    secondText = std::move(second);
    pronounceColor = pronounce;
    shownSentence = sentence;
    const std::string said = silent ? std::string(kSilentSentence) : std::string();
    if (soundFailure != said) {
      if (silent) {
        std::cerr << "Sentence " << sentence->id() << " has no sound: " << missing[0] << "; " << missing[1] << std::endl;
      }
      soundFailure = said;
      rebuild();
    }
    // In its place the step waits as long as the pause between the sides, and the drill goes on
    // when that ends.
    if (silent) {
      if (superseded()) co_return;
      co_await player->setSourceAsset(kPauseClip);
    }
  } else if (playStep == 1) {
    co_await player->clearCache();
    if (superseded()) co_return;
    co_await player->setSourceAsset(kPauseClip);
  } else if (playStep == 3) {
    co_await player->clearCache();
    if (superseded()) co_return;
    co_await player->setSourceAsset("split.mp3");
  }
  if (superseded()) co_return;
  if (remainingRounds > 0) rebuild();
  co_await player->resume();
}

void MyHomePageState::_endDrill() {
  remainingRounds = 0;
  async::detach(device_->setPreferredOrientations(allOrientations()));
  async::detach(device_->setWakeLock(false));
}

void MyHomePageState::playEnd() {
  if (remainingRounds == 0) {
    if (playStep < 2) {
      ++playStep;
      async::detach(playMedia());
    }
  } else if (playStep < 3) {
    ++playStep;
    async::detach(playMedia());
  } else {
    --remainingRounds;
    if (remainingRounds == 0) {
      _endDrill();
      rebuild();
    } else {
      playStep = 0;
      if (getRandomIndex()) async::detach(playMedia());
    }
  }
}

}  // namespace lirra

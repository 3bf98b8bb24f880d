#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/drill_test_fixture.h"
#include "app/my_home_page_state.h"

namespace lirra {
namespace {

using testing::DrillTest;
using Clips = std::vector<std::string>;

class PlaybackTest : public DrillTest {
 protected:
  // A grade-0 controller with `levels.size()` sentences of those levels.
  void prepare(const std::vector<int>& levels, RandomSource random = systemRandomSource()) {
    assets.files.clear();
    assets.addGrade("pub", static_cast<int>(levels.size()));
    readyState(0, std::move(random));
    putSentences("listBox", levels);
    player->played.clear();
  }

  // Plays clips to their end until the player stops or `limit` clips have played.
  int finishAll(int limit = 10000) {
    int finished = 0;
    while (finished < limit && player->finishClip()) {
      ++finished;
      settle();
    }
    return finished;
  }

  std::shared_ptr<SentenceModel> row(std::int64_t id) { return record("listBox", id); }
};

const std::vector<sdk::Orientation> kLandscape = {sdk::Orientation::LandscapeRight, sdk::Orientation::LandscapeLeft};

TEST_F(PlaybackTest, ATapPlaysExactlyThreeClips) {
  prepare(std::vector<int>(8, 0));
  state->tapSentence(4, row(5));
  settle();
  EXPECT_EQ(state->selectedIndex, 4);
  EXPECT_EQ(finishAll(), 3);
  EXPECT_EQ(player->played, (Clips{"pub/5.mp3", "space.mp3", "pub/5v.mp3"}));
  EXPECT_FALSE(player->finishClip());
  EXPECT_EQ(state->playStep, 2);
  // Each clip is set after the player was stopped, released and its cache cleared.
  EXPECT_EQ(Clips(player->calls.end() - 5, player->calls.end()),
            (Clips{"stop", "release", "clearCache", "source pub/5v.mp3", "resume"}));
}

// A side whose clip is missing speaks with the other side's clip, and nothing is said.
TEST_F(PlaybackTest, AMissingClipOnOneSideIsReplacedByTheOtherSide) {
  struct Case {
    std::string missing;
    Clips played;
  };
  const std::vector<Case> cases = {
      {"assets/pub/12v.mp3", {"pub/12.mp3", "space.mp3", "pub/12.mp3"}},
      {"assets/pub/12.mp3", {"pub/12v.mp3", "space.mp3", "pub/12v.mp3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    prepare(std::vector<int>(14, 0));
    assets.files.erase(c.missing);
    ::testing::internal::CaptureStderr();
    state->tapSentence(0, row(12));
    settle();
    EXPECT_EQ(finishAll(), 3);
    EXPECT_EQ(player->played, c.played);
    EXPECT_EQ(state->soundFailure, "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    state->dispose();
    restartStore();
  }
}

// A tap on a sentence with no clip at all: the sound line says so (standard error says why), the
// pause clip stands in for each side, and the play ends as any single play does. The next
// sentence that has sound takes the line away.
TEST_F(PlaybackTest, ATapOnASentenceWithoutClipsSaysSoAndWaitsThePauses) {
  prepare({0, 0, 0});
  assets.files.erase("assets/pub/2.mp3");
  assets.files.erase("assets/pub/2v.mp3");
  const int rebuildsBefore = rebuilds;
  ::testing::internal::CaptureStderr();
  state->tapSentence(2, row(2));
  settle();
  EXPECT_EQ(state->soundFailure, kSilentSentence);
  EXPECT_GT(rebuilds, rebuildsBefore);
  EXPECT_EQ(finishAll(), 3);
  EXPECT_EQ(player->played, (Clips{"space.mp3", "space.mp3", "space.mp3"}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Sentence 2 has no sound: asset \"assets/pub/2.mp3\" not found in the bundle; "
            "asset \"assets/pub/2v.mp3\" not found in the bundle\n");
  EXPECT_EQ(state->playStep, 2);
  EXPECT_EQ(state->shownSentence, row(2));
  EXPECT_EQ(state->firstText, "name 2");
  EXPECT_EQ(state->secondText, "value 2");
  EXPECT_EQ(state->soundFailure, kSilentSentence);

  state->tapSentence(1, row(1));
  settle();
  EXPECT_EQ(player->played.back(), "pub/1.mp3");
  EXPECT_EQ(state->soundFailure, "");
}

// A sentence with no clip does not hold a drill up: it is shown like any other, the sound line
// says so, the pause clip stands in for each of its sides, and the drill goes on to the next
// sentence, which takes the line away.
TEST_F(PlaybackTest, ASentenceWithoutClipsIsShownSaidAndPassedInADrill) {
  // Sentence 1 with the name side first, then sentence 0 with the value side first, then 1 again.
  auto draws = std::make_shared<std::vector<std::int64_t>>(std::vector<std::int64_t>{1, 0, 0, 1, 1, 0});
  prepare({0, 0}, testing::scriptedRandom(draws));
  assets.files.erase("assets/pub/0.mp3");
  assets.files.erase("assets/pub/0v.mp3");
  ::testing::internal::CaptureStderr();
  state->randomPlay();
  settle();
  const std::string silent(kSilentSentence);
  struct Step {
    const char* clip;
    std::int64_t shown;
    const char* first;
    const char* second;
    std::string said;
    int remaining;
  };
  const std::vector<Step> steps = {
      {"pub/1.mp3", 1, "name 1", "value 1.", "", 100},  {"space.mp3", 1, "name 1", "value 1.", "", 100},
      {"pub/1v.mp3", 1, "name 1", "value 1", "", 100},  {"split.mp3", 1, "name 1", "value 1", "", 100},
      {"space.mp3", 0, "name 0.", "value 0", silent, 99}, {"space.mp3", 0, "name 0.", "value 0", silent, 99},
      {"space.mp3", 0, "name 0", "value 0", silent, 99},  {"split.mp3", 0, "name 0", "value 0", silent, 99},
      {"pub/1.mp3", 1, "name 1", "value 1.", "", 98},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(player->playing);
    ASSERT_EQ(player->played.size(), i + 1);
    EXPECT_EQ(player->played.back(), steps[i].clip);
    ASSERT_TRUE(state->shownSentence);
    EXPECT_EQ(state->shownSentence->id(), steps[i].shown);
    EXPECT_EQ(state->firstText, steps[i].first);
    EXPECT_EQ(state->secondText, steps[i].second);
    EXPECT_EQ(state->soundFailure, steps[i].said);
    EXPECT_EQ(state->remainingRounds, steps[i].remaining);
    if (i + 1 < steps.size()) {
      ASSERT_TRUE(player->finishClip());
      settle();
    }
  }
  EXPECT_TRUE(draws->empty());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Sentence 0 has no sound: asset \"assets/pub/0v.mp3\" not found in the bundle; "
            "asset \"assets/pub/0.mp3\" not found in the bundle\n");
  EXPECT_EQ(device.wakeLocks, std::vector<bool>{true});
}

TEST_F(PlaybackTest, AMissingClipStopsThePlayWhereItIs) {
  prepare(std::vector<int>(3, 0));
  assets.files.erase("assets/space.mp3");
  state->tapSentence(0, row(1));
  settle();
  EXPECT_EQ(finishAll(), 1);
  EXPECT_EQ(player->played, (Clips{"pub/1.mp3"}));
  EXPECT_EQ(state->playStep, 1);
}

// A drill step whose shared clip (the pause or the separator) is missing plays nothing and
// changes nothing the display shows: no completion can follow, so the drill stays at that step
// until the learner stops it. (A sentence's own clips are another matter: see above.)
TEST_F(PlaybackTest, ADrillStepWhoseClipIsMissingStaysWhereItIs) {
  struct Case {
    const char* what;
    std::string missing;
    int clipsBefore;  // played to their end before the clip goes missing
    int clipsAfter;   // then played to their end, up to the step that fails
    int step;
    int remaining;
  };
  const std::vector<Case> cases = {
      {"space.mp3", "assets/space.mp3", 0, 1, 1, 100},
      {"split.mp3", "assets/split.mp3", 0, 3, 3, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One sentence, the name side first: five equal tries and the side order, per pick.
    auto draws = std::make_shared<std::vector<std::int64_t>>(std::vector<std::int64_t>(12, 0));
    prepare({0}, testing::scriptedRandom(draws));
    state->randomPlay();
    settle();
    for (int i = 0; i < c.clipsBefore; ++i) ASSERT_TRUE(player->finishClip());
    settle();
    assets.files.erase(c.missing);
    for (int i = 0; i < c.clipsAfter - 1; ++i) {
      ASSERT_TRUE(player->finishClip());
      settle();
    }
    const std::string first = state->firstText;
    const std::string second = state->secondText;
    const int rebuildsBefore = rebuilds;
    ASSERT_TRUE(player->finishClip());
    settle();
    EXPECT_FALSE(player->playing);
    EXPECT_EQ(state->playStep, c.step);
    EXPECT_EQ(state->remainingRounds, c.remaining);
    EXPECT_EQ(state->firstText, first);
    EXPECT_EQ(state->secondText, second);
    EXPECT_EQ(rebuilds, rebuildsBefore);
    state->dispose();
    restartStore();
  }
}

// A tap on another row while the first row's play is still on its way to the player: only the
// second row's clips play.
// No sound at all, from the start or lost in the middle: the play says so on the list screen and
// on standard error, a drill ends as it does after its last sentence, and the next play tries the
// device again.
TEST_F(PlaybackTest, WithoutSoundAPlaySaysSoEndsTheDrillAndTheNextPlayTriesAgain) {
  struct Case {
    const char* what;
    bool drill;
    int clipsHeard;  // before the device goes
    std::vector<bool> wakeLocks;
  };
  const std::vector<Case> cases = {
      {"a tap", false, 0, {}},
      {"a drill", true, 0, {true, false}},
      {"a drill whose device goes at its second side", true, 2, {true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prepare({0, 0, 0});
    if (c.clipsHeard == 0) player->noSound = "the sound device went away";
    ::testing::internal::CaptureStderr();
    if (c.drill) {
      state->randomPlay();
    } else {
      state->tapSentence(0, row(0));
    }
    settle();
    for (int i = 0; i < c.clipsHeard; ++i) {
      ASSERT_TRUE(player->finishClip());
      settle();
    }
    if (c.clipsHeard > 0) {
      player->noSound = "the sound device went away";
      ASSERT_TRUE(player->finishClip());
    }
    settle();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "No sound device: the sound device went away\n");
    EXPECT_EQ(state->soundFailure, "No sound device: the sound device went away");
    EXPECT_FALSE(player->playing);
    EXPECT_EQ(state->remainingRounds, 0);
    EXPECT_EQ(device.wakeLocks, c.wakeLocks);
    // Every orientation is allowed again (after landscape, when the drill got as far as that).
    if (c.drill) {
      ASSERT_FALSE(device.orientations.empty());
      EXPECT_EQ(device.orientations.back(), allOrientations());
    }

    // Headphones plugged in: the next tap plays, and the message goes.
    player->noSound.reset();
    const int rebuildsBefore = rebuilds;
    state->tapSentence(1, row(1));
    settle();
    EXPECT_TRUE(player->playing);
    EXPECT_EQ(player->played.back(), "pub/1.mp3");
    EXPECT_EQ(state->soundFailure, "");
    EXPECT_GT(rebuilds, rebuildsBefore);
    state->dispose();
    restartStore();
    device = {};
  }
}

TEST_F(PlaybackTest, ATapOnAnotherRowWhileAPlayStartsPlaysOnlyThatRow) {
  prepare(std::vector<int>(4, 0));
  player->holding = true;
  state->tapSentence(1, row(1));
  // The first play goes as far as asking the player for its clip.
  for (int turn = 0; turn < 10 && player->calls.back() != "source pub/1.mp3"; ++turn) {
    player->releaseHeld();
    settle();
  }
  ASSERT_EQ(player->calls.back(), "source pub/1.mp3");
  state->tapSentence(2, row(2));
  settle();
  player->holding = false;
  player->releaseHeld();
  settle();
  EXPECT_EQ(finishAll(), 3);
  EXPECT_EQ(player->played, (Clips{"pub/2.mp3", "space.mp3", "pub/2v.mp3"}));
  EXPECT_EQ(state->selectedIndex, 2);
}

// A play still starting when the page goes (the window closes during a drill) makes no call to
// the player after its disposal, which the real player would refuse, each refusal a failure.
TEST_F(PlaybackTest, APlayStillStartingMakesNoCallOnceThePageIsDisposed) {
  prepare(std::vector<int>(2, 0));
  player->holding = true;
  state->tapSentence(1, row(1));
  player->releaseHeld();
  settle();
  state->dispose();
  player->holding = false;
  for (int turn = 0; turn < 10; ++turn) {
    player->releaseHeld();
    settle();
  }
  const auto disposed = std::find(player->calls.begin(), player->calls.end(), "dispose");
  ASSERT_NE(disposed, player->calls.end());
  EXPECT_EQ(std::next(disposed), player->calls.end()) << player->calls.back();
  restartStore();
}

TEST_F(PlaybackTest, ADrillPlaysFourClipsPerSentenceAndEndsAfter100) {
  prepare({0, 0, 0, 1, 1});
  const int rebuildsBefore = rebuilds;
  state->randomPlay();
  settle();
  EXPECT_EQ(device.orientations, std::vector<std::vector<sdk::Orientation>>{kLandscape});
  EXPECT_EQ(device.wakeLocks, std::vector<bool>{true});
  EXPECT_EQ(state->remainingRounds, 100);
  EXPECT_EQ(finishAll(), 400);
  ASSERT_EQ(player->played.size(), 400u);
  for (std::size_t i = 0; i < 400; i += 4) {
    const Clips sentence(player->played.begin() + static_cast<long>(i), player->played.begin() + static_cast<long>(i) + 4);
    EXPECT_EQ(sentence[1], "space.mp3");
    EXPECT_EQ(sentence[3], "split.mp3");
    const std::set<std::string> sides{sentence[0], sentence[2]};
    ASSERT_EQ(sides.size(), 2u) << i;
    const std::string id = sentence[0].substr(4, sentence[0].find_first_of("v.", 4) - 4);
    EXPECT_EQ(sides, (std::set<std::string>{"pub/" + id + ".mp3", "pub/" + id + "v.mp3"})) << i;
  }
  EXPECT_EQ(state->remainingRounds, 0);
  EXPECT_EQ(device.wakeLocks, (std::vector<bool>{true, false}));
  EXPECT_EQ(device.orientations.back(), allOrientations());
  // One rebuild per clip of the drill and one for its end, besides the start's.
  EXPECT_EQ(rebuilds - rebuildsBefore, 1 + 400 + 1);
}

TEST_F(PlaybackTest, TheDisplayTextsFollowTheSideOrderAndStep) {
  prepare({0});
  struct Step {
    int sideOrder;
    const char* first;
    const char* second;
    ui::Color pronounce;
    const char* clip;
  };
  const std::vector<Step> steps = {
      {0, "name 0", "value 0.", ui::colors::grey, "pub/0.mp3"},
      {0, "name 0", "value 0", ui::colors::grey, "pub/0v.mp3"},
      {1, "name 0.", "value 0", ui::colors::black, "pub/0v.mp3"},
      {1, "name 0", "value 0", ui::colors::grey, "pub/0.mp3"},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    state->sideOrder = steps[i].sideOrder;
    state->playStep = i % 2 == 0 ? 0 : 2;
    state->currentSentence = row(0);
    async::runUntil(loop, state->playMedia());
    EXPECT_EQ(state->firstText, steps[i].first) << i;
    EXPECT_EQ(state->secondText, steps[i].second) << i;
    EXPECT_EQ(state->pronounceColor, steps[i].pronounce) << i;
    EXPECT_EQ(player->played.back(), steps[i].clip) << i;
  }
}

TEST_F(PlaybackTest, PickRules) {
  struct Case {
    const char* what;
    std::vector<int> levels;
    int lastIndex;
    std::vector<std::int64_t> draws;  // in the order getRandomIndex asks for them
    std::int64_t expectedIndex;
    int expectedSide;
    std::int64_t expectedLast;
  };
  const std::vector<Case> cases = {
      {"a new index on the first try", std::vector<int>(20, 0), 0, {7, 1}, 7, 1, 7},
      {"the last index is tried again", std::vector<int>(20, 0), 3, {3, 3, 9, 0}, 9, 0, 9},
      {"five equal tries keep the last index", std::vector<int>(20, 0), 3, {3, 3, 3, 3, 3, 1}, 3, 1, 3},
      {"a zero on the 1-in-7 draw moves to the remembered tail",
       [] { std::vector<int> l(40, 0); for (int i = 30; i < 40; ++i) l[static_cast<std::size_t>(i)] = 1; return l; }(), 0,
       {4, 0, 6, 0}, 36, 0, 36},
      {"any other 1-in-7 draw keeps the pick", [] { std::vector<int> l(40, 0); l[39] = 1; return l; }(), 0, {4, 5, 1}, 4, 1, 4},
      {"one sentence, last index 0", {0}, 0, {0, 0, 0, 0, 0, 1}, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto script = std::make_shared<std::vector<std::int64_t>>(c.draws);
    prepare(c.levels, testing::scriptedRandom(script));
    state->drillList = state->fetchSentences();
    state->lastRandomIndex = c.lastIndex;
    ASSERT_TRUE(state->getRandomIndex());
    EXPECT_TRUE(script->empty());
    EXPECT_EQ(state->currentSentence, state->drillList[static_cast<std::size_t>(c.expectedIndex)]);
    EXPECT_EQ(state->sideOrder, c.expectedSide);
    EXPECT_EQ(state->lastRandomIndex, c.expectedLast);
    state->dispose();
    restartStore();
  }
}

TEST_F(PlaybackTest, AnEmptyGradeStartsNoDrill) {
  prepare({});
  state->randomPlay();
  settle();
  EXPECT_EQ(state->remainingRounds, 0);
  EXPECT_TRUE(player->played.empty());
  EXPECT_TRUE(device.wakeLocks.empty());
  EXPECT_TRUE(device.orientations.empty());
  EXPECT_FALSE(state->getRandomIndex());
}

TEST_F(PlaybackTest, PicksComeFromTheFirst15OrOneIn7FromTheRememberedTail) {
  std::vector<int> levels(40, 0);
  for (int i = 30; i < 40; ++i) levels[static_cast<std::size_t>(i)] = 1;
  prepare(levels, testing::seededRandom(20261215));
  state->drillList = state->fetchSentences();
  ASSERT_EQ(state->rememberedCount, 10);
  constexpr int kPicks = 70000;
  std::map<std::int64_t, int> counts;
  int repeats = 0;
  std::int64_t previous = state->lastRandomIndex;
  for (int i = 0; i < kPicks; ++i) {
    ASSERT_TRUE(state->getRandomIndex());
    const std::int64_t index = state->currentSentence->id();
    ++counts[index];
    if (index == previous) ++repeats;
    previous = index;
  }
  int tail = 0;
  for (const auto& [index, count] : counts) {
    EXPECT_TRUE(index < 15 || index >= 30) << index;
    if (index >= 30) tail += count;
  }
  EXPECT_EQ(counts.size(), 25u);
  // A try lands in the tail with probability 1/7; trying again after a repeat shifts that by
  // well under one percent.
  EXPECT_NEAR(static_cast<double>(tail) / kPicks, 1.0 / 7, 0.01);
  for (std::int64_t index = 0; index < 15; ++index) EXPECT_NEAR(counts[index], kPicks * 6.0 / 7 / 15, 400) << index;
  for (std::int64_t index = 30; index < 40; ++index) EXPECT_NEAR(counts[index], kPicks / 7.0 / 10, 300) << index;
  EXPECT_LE(repeats, 2);
}

TEST_F(PlaybackTest, TheFirstPickAvoidsPosition0) {
  prepare(std::vector<int>(20, 0), testing::seededRandom(7));
  state->drillList = state->fetchSentences();
  for (int run = 0; run < 200; ++run) {
    state->lastRandomIndex = 0;
    ASSERT_TRUE(state->getRandomIndex());
    EXPECT_NE(state->currentSentence->id(), 0);
  }
}

TEST_F(PlaybackTest, StopDuringADrill) {
  for (int stopAtStep : {0, 1, 2, 3}) {
    SCOPED_TRACE(stopAtStep);
    prepare({0, 0, 0, 0});
    state->randomPlay();
    settle();
    for (int step = 0; step < stopAtStep; ++step) {
      ASSERT_TRUE(player->finishClip());
      settle();
    }
    ASSERT_EQ(state->playStep, stopAtStep);
    const std::size_t playedBefore = player->played.size();
    state->stopDrill();
    EXPECT_EQ(state->remainingRounds, 0);
    EXPECT_EQ(device.wakeLocks.back(), false);
    EXPECT_EQ(device.orientations.back(), allOrientations());
    finishAll();
    // The sentence goes on as a single play up to its second side.
    const std::size_t expectedMore = stopAtStep < 2 ? static_cast<std::size_t>(2 - stopAtStep) : 0;
    EXPECT_EQ(player->played.size(), playedBefore + expectedMore);
    if (stopAtStep < 2) {
      EXPECT_NE(player->played.back(), "space.mp3");
    }
    state->dispose();
    restartStore();
    device = {};
  }
}

TEST_F(PlaybackTest, MarkDuringADrillFlipsTheStoredLevelAndReordersTheNextPicks) {
  prepare({0, 0, 0, 0, 0, 0});
  state->randomPlay();
  settle();
  auto current = state->currentSentence;
  ASSERT_EQ(state->shownSentence, current);
  const std::int64_t id = current->id();
  state->markSentence(state->shownSentence);
  EXPECT_EQ(row(id)->level(), 1);
  EXPECT_EQ(row(id), state->currentSentence);
  EXPECT_EQ(row(id), state->shownSentence);
  EXPECT_EQ(current->level(), 0) << "the mark is put as a copy";
  EXPECT_EQ(state->rememberedCount, 1);
  EXPECT_EQ(state->drillList.back(), state->currentSentence);
  // Pressed again, the mark comes back off.
  state->markSentence(state->shownSentence);
  EXPECT_EQ(row(id)->level(), 0);
  EXPECT_EQ(state->rememberedCount, 0);
  EXPECT_EQ(state->remainingRounds, 100);
  // The mark reaches the box file.
  state->markSentence(state->shownSentence);
  state->dispose();
  restartStore();
  makeState();
  async::runUntil(loop, state->databaseInit());
  EXPECT_EQ(row(id)->level(), 1);
}

// The separator ends and the drill picks the next sentence at once, while the display still
// shows the one before until the next sentence's clip is found: Mark given in between marks the
// sentence shown (the one the display was built with), and the next sentence comes unmarked.
// Pressed twice before the display caught up, it flips the mark back, as two presses do.
TEST_F(PlaybackTest, MarkBetweenTwoSentencesMarksTheOneShown) {
  // Sentence 1, then sentence 0, both with the name side first.
  auto draws = std::make_shared<std::vector<std::int64_t>>(std::vector<std::int64_t>{1, 0, 0, 0});
  prepare({0, 0, 0, 0}, testing::scriptedRandom(draws));
  state->randomPlay();
  settle();
  for (int step = 0; step < 3; ++step) {
    ASSERT_TRUE(player->finishClip());
    settle();
  }
  ASSERT_EQ(state->playStep, 3);
  const std::shared_ptr<SentenceModel> built = state->shownSentence;
  ASSERT_EQ(built->id(), 1);

  // The player answers on later turns, as the real one does.
  player->answerLater = true;
  ASSERT_TRUE(player->finishClip());
  ASSERT_EQ(state->currentSentence->id(), 0) << "the next sentence is picked as the separator ends";
  ASSERT_EQ(state->shownSentence->id(), 1) << "and shown once its clip is found";
  state->markSentence(built);
  EXPECT_EQ(row(1)->level(), 1);
  EXPECT_EQ(row(0)->level(), 0);
  EXPECT_EQ(state->shownSentence, row(1));
  EXPECT_EQ(state->currentSentence->id(), 0);
  EXPECT_EQ(state->currentSentence->level(), 0);
  EXPECT_EQ(state->rememberedCount, 1);

  state->markSentence(built);
  EXPECT_EQ(row(1)->level(), 0);
  EXPECT_EQ(state->rememberedCount, 0);

  settle();
  EXPECT_EQ(state->shownSentence, state->currentSentence);
  EXPECT_EQ(state->shownSentence->id(), 0);
  EXPECT_EQ(state->firstText, "name 0");
  EXPECT_EQ(row(0)->level(), 0);
}

// Before any sentence of the grade is shown, Mark has nothing to mark; another grade's sentence
// shown before does not count.
TEST_F(PlaybackTest, MarkBeforeAnySentenceIsShownMarksNothing) {
  prepare({0, 0, 0});
  ASSERT_FALSE(state->shownSentence);
  state->markSentence(nullptr);
  for (std::int64_t id = 0; id < 3; ++id) EXPECT_EQ(row(id)->level(), 0);

  state->tapSentence(1, row(1));
  settle();
  const std::shared_ptr<SentenceModel> grade0 = row(1);
  ASSERT_EQ(state->shownSentence, grade0);
  state->setGrade(1);
  EXPECT_FALSE(state->shownSentence);
  EXPECT_EQ(state->firstText, "");
  EXPECT_EQ(state->secondText, "");
  settle();
  // Grade 1's sentence 1 is another sentence: a Mark that still names grade 0's leaves it be.
  async::runUntil(loop, box("listBox1")->put(1, boxValue(std::make_shared<SentenceModel>(1, "other 1", "value 1", 0, ""))));
  state->markSentence(grade0);
  EXPECT_EQ(record("listBox1", 1)->level(), 0);
  EXPECT_EQ(grade0->level(), 0);
}

TEST_F(PlaybackTest, ASwipeFlipsTheMarkAndMovesTheRowBehindTheNewOnes) {
  prepare(std::vector<int>(6, 0));
  state->swipeSentence(row(3));
  EXPECT_EQ(row(3)->level(), 1);
  auto list = state->_fetch().get();
  EXPECT_EQ(list.back(), row(3));
  EXPECT_EQ(list.back()->id(), 3);
  state->swipeSentence(row(3));
  EXPECT_EQ(state->_fetch().get()[3], row(3));
  EXPECT_EQ(row(3)->level(), 0);
}

}  // namespace
}  // namespace lirra

/*
 * Exercises the learner's playback speed from the stored option to the clips played. One test
 * seeds the option box through an earlier controller, restarts the store and starts a second
 * controller, then checks the speed restored and what one step slower writes back. Another changes
 * the speed while a clip is playing, and the last checks the label's text.
 */
#include "app/playback_speed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/drill_test_fixture.h"

namespace lirra {
namespace {

using testing::DrillTest;

class PlaybackSpeedTest : public DrillTest {
 protected:
  void SetUp() override { assets.addGrade("pub", 3); }

  // What a run before this one left under "speed" (nothing: no such key).
  void storeSpeed(const std::optional<tessel::Value>& stored) {
    makeState();
    async::runUntil(loop, state->databaseInit());
    // An empty `stored` deletes nothing and the box outlasts restartStore(), so the case without
    // the key has to come before those that write one.
    if (stored) async::runUntil(loop, box("optionBox")->put(kSpeedKey, *stored));
    state->dispose();
    restartStore();
  }

  void start() {
    makeState();
    state->initState();
    // A failed ASSERT here leaves only start(), not the test that called it.
    ASSERT_TRUE(runUntil([&] { return state->grade != -1; }));
    settle();
  }

  bool playerToldSpeed() const {
    return std::any_of(player->calls.begin(), player->calls.end(), [](const std::string& c) { return c.starts_with("speed"); });
  }
};

TEST_F(PlaybackSpeedTest, TheStoredSpeedIsRestoredAndAnyOtherValueMeans1UntilTheNextChangeRewritesIt) {
  const struct {
    const char* name;
    std::optional<tessel::Value> stored;
    int tenths;
  } cases[] = {
      {"an old option box without it", std::nullopt, 10},
      {"0.7", tessel::Value(0.7), 7},
      {"0.5", tessel::Value(0.5), 5},
      {"1.5", tessel::Value(1.5), 15},
      {"1.0", tessel::Value(1.0), 10},
      {"below the range", tessel::Value(0.4), 10},
      {"above the range", tessel::Value(1.6), 10},
      {"between two steps", tessel::Value(0.75), 10},
      {"not a number", tessel::Value(std::numeric_limits<double>::quiet_NaN()), 10},
      {"an int", tessel::Value(1), 10},
      {"a string", tessel::Value("0.7"), 10},
      {"a bool", tessel::Value(true), 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    storeSpeed(c.stored);
    start();
    EXPECT_EQ(state->speedTenths, c.tenths);
    // At 1.0 the player is told nothing: its clips play as they always did.
    EXPECT_EQ(player->speed, c.tenths / 10.0);
    EXPECT_EQ(playerToldSpeed(), c.tenths != 10);

    state->slower();
    // One step down from what was restored: an int 1 counts as 10, so 9 is stored as 0.9. At 5
    // setSpeed() returns before writing, and the seeded 0.5 stays.
    const int now = std::max(c.tenths - 1, kSlowestSpeed);
    EXPECT_EQ(state->speedTenths, now);
    const tessel::Value stored = box("optionBox")->get(kSpeedKey);
    ASSERT_EQ(stored.kind(), tessel::Value::Kind::Double);
    EXPECT_EQ(storedSpeed(stored), now);
    EXPECT_NEAR(stored.asDouble(), now / 10.0, 1e-12);

    state->dispose();
    restartStore();
  }
}

TEST_F(PlaybackSpeedTest, AChangeTakesEffectFromTheNextClip) {
  start();
  state->tapSentence(1, record("listBox", 1));
  settle();
  ASSERT_TRUE(player->playing);
  // Three steps take 10 to 7 while the first clip is still playing.
  state->slower();
  state->slower();
  state->slower();
  settle();
  EXPECT_EQ(player->playedSpeeds, std::vector<double>{1.0}) << "the clip under way keeps its speed";
  while (player->finishClip()) settle();
  EXPECT_EQ(player->played, (std::vector<std::string>{"pub/1.mp3", "space.mp3", "pub/1v.mp3"}));
  // The pause between the sides is slowed as well as the spoken clip.
  EXPECT_EQ(player->playedSpeeds, (std::vector<double>{1.0, 0.7, 0.7}));
}

TEST(SpeedLabel, ReadsAsTheLearnerSaysIt) {
  EXPECT_EQ(speedLabel(5), "0.5\u00D7");
  EXPECT_EQ(speedLabel(10), "1.0\u00D7");
  EXPECT_EQ(speedLabel(13), "1.3\u00D7");
}

}  // namespace
}  // namespace lirra

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/drill_test_fixture.h"
#include "app/my_home_page_state.h"

namespace lirra {
namespace {

using testing::DrillTest;

constexpr int kGap = -1;
constexpr int kNoSentence = -2;

// The ordered list over what the grade's box holds (a level per key, or a gap, or a value that is
// no sentence): level 0 first, then level 1, each in key order, up to the first gap. Where the
// list is not ready, "Random play" and "Synchronize" do nothing.
TEST_F(DrillTest, TheListLoadsOverWhatTheBoxHolds) {
  struct Case {
    const char* what;
    std::vector<int> contents;
    std::optional<std::vector<std::int64_t>> ids;  // none: not ready
    bool gradeChosen = true;
  };
  const std::vector<Case> cases = {
      {"new first, then remembered", {1, 0, 1, 0, 0}, std::vector<std::int64_t>{1, 3, 4, 0, 2}},
      {"another level is left out", {0, 2, 1, 2}, std::vector<std::int64_t>{0, 2}},
      {"a gap ends the list", {1, 0, kGap, 0, 0}, std::vector<std::int64_t>{1, 0}},
      {"what lies beyond the gap is not read", {0, kGap, kNoSentence}, std::vector<std::int64_t>{0}},
      {"an empty box", {}, std::vector<std::int64_t>{}},
      {"a value that is no sentence before the gap", {0, kNoSentence, 0}, std::nullopt},
      {"no grade chosen yet", {0, 0}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    readyState(0);
    int dialogs = 0;
    state->setSyncDialogOpener([&dialogs] {
      ++dialogs;
      return async::Future<void>::ready();
    });
    const auto listBox = box("listBox");
    for (std::size_t k = 0; k < c.contents.size(); ++k) {
      const int key = static_cast<int>(k);
      if (c.contents[k] == kGap) {
        listBox->delete_(key);
      } else if (c.contents[k] == kNoSentence) {
        listBox->put(key, tessel::Value("not a sentence"));
      } else {
        listBox->put(key, boxValue(std::make_shared<SentenceModel>(key, "n", "v", c.contents[k], "")));
      }
    }
    listBox->delete_(static_cast<int>(c.contents.size()));
    if (!c.gradeChosen) state->boxName = "";

    const async::Future<SentenceList> loaded = state->_fetch();
    if (c.ids) {
      ASSERT_FALSE(loaded.hasError());
      std::vector<std::int64_t> ids;
      for (const auto& record : loaded.get()) ids.push_back(record->id());
      EXPECT_EQ(ids, *c.ids);
      EXPECT_EQ(state->fetchSentences().size(), c.ids->size());
    } else {
      EXPECT_TRUE(loaded.hasError());
      EXPECT_ANY_THROW(state->randomPlay());
      EXPECT_ANY_THROW(state->syncString());
      settle();
      EXPECT_EQ(state->remainingRounds, 0);
      EXPECT_TRUE(player->played.empty());
      EXPECT_TRUE(device.wakeLocks.empty());
      EXPECT_TRUE(device.orientations.empty());
      EXPECT_EQ(dialogs, 0);
    }
    state->dispose();
    restartStore();
    device = {};
  }
}

}  // namespace
}  // namespace lirra

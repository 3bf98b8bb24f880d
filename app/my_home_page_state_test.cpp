#include "app/my_home_page_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "app/drill_test_fixture.h"
#include "store/io/file.h"

namespace lirra {
namespace {

using testing::DrillTest;

class StartUpTest : public DrillTest {
 protected:
  // initState, then waits until the grade is restored and its import has ended.
  void start() {
    makeState();
    state->initState();
    ASSERT_TRUE(runUntil([&] { return state->grade != -1 && !assets.requests.empty() && assets.requests.back() == lastFile(); }));
  }
  std::string lastFile() const { return "assets/" + state->assetFolder + "/" + std::to_string(countOf(state->assetFolder)) + ".txt"; }
  static int countOf(const std::string& folder) { return folder == "pub" ? 3 : 4; }

  // The grade stored by a run before this one (or by hand).
  void storeGrade(const tessel::Value& g) {
    makeState();
    async::runUntil(loop, state->databaseInit());
    box("optionBox")->put("grade", g);
    state->dispose();
    restartStore();
  }

  void SetUp() override {
    assets.addGrade("pub", 3);
    assets.addGrade("pub1", 4);
  }
};

TEST_F(StartUpTest, TheControllerStartsWithItsInitialState) {
  makeState();
  EXPECT_EQ(state->playStep, 0);
  EXPECT_EQ(state->remainingRounds, 0);
  EXPECT_EQ(state->sideOrder, 0);
  EXPECT_EQ(state->pronounceColor, ui::colors::grey);
  EXPECT_EQ(state->rememberedCount, 0);
  EXPECT_EQ(state->selectedIndex, -1);
  EXPECT_EQ(state->sweepColors, (std::vector<ui::Color>{ui::colors::white, ui::colors::white, ui::colors::green,
                                                       ui::colors::blue, ui::colors::red, ui::colors::black}));
  EXPECT_EQ(state->hiddenColors, (std::vector<ui::Color>{ui::colors::black, ui::colors::black}));
  EXPECT_EQ(state->firstText, "");
  EXPECT_EQ(state->secondText, "");
  EXPECT_EQ(state->lastRandomIndex, 0);
  EXPECT_EQ(state->importProgress, 0);
  EXPECT_EQ(state->grade, -1);
  EXPECT_EQ(state->boxName, "");
  EXPECT_EQ(state->assetFolder, "");
  EXPECT_EQ(state->syncController->text(), "");
  EXPECT_TRUE(state->drillList.empty());
  EXPECT_THROW(state->currentSentence->id(), std::logic_error);
  // Until a grade is chosen the list cannot load: the screen shows its loading text.
  EXPECT_TRUE(state->_fetch().hasError());
}

TEST_F(StartUpTest, AFirstStartImportsGrade0AndStoresIt) {
  start();
  EXPECT_EQ(state->grade, 0);
  EXPECT_EQ(state->boxName, "listBox");
  EXPECT_EQ(state->assetFolder, "pub");
  EXPECT_EQ(box("optionBox")->get("grade").asInt(), 0);
  EXPECT_EQ(box("listBox")->length(), 3u);
  EXPECT_EQ(box("listBox1")->length(), 0u);
  EXPECT_EQ(state->importProgress, 2);
  ASSERT_TRUE(state->_fetch().isReady());
  EXPECT_EQ(state->_fetch().get().size(), 3u);
}

// A value that names no grade (negative, beyond the grades that ship, not an int) counts as
// grade 0, which is stored in its place; a grade of 2 would name a box that is never opened, and
// the list would stay loading for ever.
TEST_F(StartUpTest, TheStoredGradeIsRestoredAndOneThatNamesNoGradeCountsAs0) {
  const std::vector<std::pair<tessel::Value, int>> cases = {
      {1, 1}, {0, 0}, {-3, 0}, {2, 0}, {7, 0}, {"1", 0}, {1.0, 0}};
  for (const auto& [stored, expected] : cases) {
    SCOPED_TRACE(stored.toString());
    storeGrade(stored);
    start();
    EXPECT_EQ(state->grade, expected);
    EXPECT_EQ(box("optionBox")->get("grade").asInt(), expected);
    EXPECT_EQ(state->boxName, expected == 0 ? "listBox" : "listBox1");
    EXPECT_EQ(box(state->boxName)->length(), expected == 0 ? 3u : 4u);
    EXPECT_EQ(state->_fetch().get().size(), expected == 0 ? 3u : 4u);
    state->dispose();
    restartStore();
    assets.requests.clear();
  }
}

// The boxes cannot be opened: the reason stands where the loading text would, in plain words and
// on standard error, and start-up goes no further (no grade, no import).
TEST_F(StartUpTest, BoxesThatCannotBeOpenedAreSaidInPlainWords) {
  // The system's message for what trying the lock file `path` meets.
  const auto systemMessage = [](const std::string& path) {
    try {
      tessel::io::FileLock::acquire(path).release();
    } catch (const std::system_error& e) {
      return e.code().message();
    }
    return std::string("no failure");
  };
  const std::string lockFile = dir.file("optionbox.lock");
  struct Case {
    const char* what;
    std::function<std::string()> prepare;  // makes the fault; returns the message expected
    bool otherWindow = false;               // whether the platform shows another Lirra
    int closes = 0;
  };
  std::optional<testing::OtherLirra> other;
  const auto otherLirra = [&] {
    other.emplace(dir.path());
    return std::string("Lirra is already open.");
  };
  const std::vector<Case> cases = {
      {"no documents folder",
       [&] {
         store->setDocumentsDirectoryProvider([] {
           return async::Future<std::string>::failed(
               std::make_exception_ptr(std::runtime_error("HOME is not set: no documents folder")));
         });
         return std::string("Lirra cannot open its files in your documents folder: HOME is not set: no documents folder");
       }},
      {"a lock file that cannot be written",
       [&] {
         std::filesystem::create_directory(lockFile);
         return "Lirra cannot open its files in " + dir.path() + ": " + systemMessage(lockFile);
       }},
      {"another Lirra, where the platform cannot show it", otherLirra},
      {"another Lirra, which the platform brings to the front", otherLirra, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string expected = c.prepare();
    device.otherInstance = c.otherWindow;
    device.closes = 0;
    makeState();
    rebuilds = 0;
    ::testing::internal::CaptureStderr();
    state->initState();
    const bool told = runUntil([&] { return !state->storeFailure.empty(); });
    settle();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(told);
    EXPECT_EQ(state->storeFailure, expected);
    EXPECT_EQ(errors, expected + "\n");
    EXPECT_GT(rebuilds, 0);
    EXPECT_EQ(device.closes, c.closes);
    EXPECT_EQ(state->grade, -1);
    EXPECT_TRUE(assets.requests.empty());
    EXPECT_TRUE(state->_fetch().hasError());

    state->dispose();
    restartStore();
    other.reset();
    std::filesystem::remove_all(lockFile);
  }
}

TEST_F(StartUpTest, SwitchingGrades) {
  start();
  state->selectedIndex = 2;
  const int rebuildsBefore = rebuilds;
  const std::size_t loadsBefore = assets.requests.size();

  // "Grade 0" while grade 0: nothing is stored, cleared or imported.
  state->setGrade(0);
  settle();
  EXPECT_EQ(state->selectedIndex, 2);
  EXPECT_EQ(assets.requests.size(), loadsBefore);
  EXPECT_EQ(rebuilds, rebuildsBefore);

  state->setGrade(1);
  EXPECT_EQ(state->selectedIndex, -1);
  EXPECT_EQ(box("optionBox")->get("grade").asInt(), 1);
  settle();
  EXPECT_EQ(state->boxName, "listBox1");
  EXPECT_EQ(box("listBox1")->length(), 4u);
  EXPECT_EQ(state->importProgress, 3);
  EXPECT_EQ(state->_fetch().get().size(), 4u);

  // "Grade 1" while grade 1.
  state->selectedIndex = 1;
  const std::size_t loadsOnGrade1 = assets.requests.size();
  state->setGrade(1);
  settle();
  EXPECT_EQ(state->selectedIndex, 1);
  EXPECT_EQ(assets.requests.size(), loadsOnGrade1);

  // The choice survives a restart.
  state->dispose();
  restartStore();
  start();
  EXPECT_EQ(state->grade, 1);
}

TEST_F(StartUpTest, AnImportRunningDuringAGradeSwitchGoesOnWithTheNewGrade) {
  assets.files["assets/pub1/0.txt"] = "一\none\nyī";
  start();
  state->setGrade(1);
  // The import of grade 1 waits for its file 0; switching now sends that file into grade 0's box
  // and the import on through grade 0's files, while a second import of grade 0 starts.
  state->setGrade(0);
  settle();
  EXPECT_EQ(assets.requests.back(), "assets/pub/3.txt");
  EXPECT_EQ(box("listBox1")->length(), 0u);
  EXPECT_EQ(state->_fetch().get().size(), 3u);
  for (int n = 0; n < 3; ++n) EXPECT_EQ(record("listBox", n)->name(), "name " + std::to_string(n));
}

TEST_F(StartUpTest, DisposeStopsReleasesAndDisposesThePlayer) {
  start();
  player->calls.clear();
  state->dispose();
  EXPECT_EQ(player->calls, (std::vector<std::string>{"stop", "release", "dispose"}));
  EXPECT_FALSE(state->mounted());
}

// A mark whose write fails (a full disk): the box takes the change back, and the drill shows
// what the box returns, not the level it tried to store.
TEST_F(DrillTest, AMarkWhoseWriteFailsShowsTheStoredLevel) {
  struct Case {
    const char* what;
    std::function<void(MyHomePageState&)> mark;
    std::vector<std::int64_t> triedLevels;  // in memory until the write fails
    bool drill = false;
  };
  const std::vector<Case> cases = {
      {"a swipe", [this](MyHomePageState& c) { c.swipeSentence(record("listBox", 3)); }, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
      {"Mark on the drill display",
       [this](MyHomePageState& c) {
         c.drillList = c.fetchSentences();
         c.currentSentence = record("listBox", 3);
         c.shownSentence = c.currentSentence;
         c.markSentence(c.shownSentence);
         EXPECT_EQ(c.currentSentence->level(), 1);
         EXPECT_EQ(c.shownSentence->level(), 1);
         EXPECT_EQ(c.rememberedCount, 1);
       },
       {0, 0, 0, 1, 0, 0, 0, 0, 0, 0},
       true},
      {"the exchange import", [](MyHomePageState& c) { c.syncProcess("sMA="); }, {1, 0, 1, 1, 0, 0, 0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    disk.fail(false);
    readyState(0);
    async::runUntil(loop, putSentences("listBox", std::vector<int>(10, 0)));
    disk.fail(true);
    const auto levels = [this] {
      std::vector<std::int64_t> stored;
      for (int k = 0; k < 10; ++k) stored.push_back(record("listBox", k)->level());
      return stored;
    };

    c.mark(*state);
    EXPECT_EQ(levels(), c.triedLevels);
    const int rebuildsBefore = rebuilds;
    ASSERT_TRUE(runUntil([&] { return levels() == std::vector<std::int64_t>(10, 0) && rebuilds > rebuildsBefore; }));

    // Shown: the list in key order (all new), the current sentence and the drill's list as stored.
    const SentenceList shown = state->_fetch().get();
    ASSERT_EQ(shown.size(), 10u);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i]->id(), static_cast<std::int64_t>(i));
      EXPECT_EQ(shown[i]->level(), 0);
    }
    if (c.drill) {
      EXPECT_EQ(state->currentSentence, record("listBox", 3));
      EXPECT_EQ(state->shownSentence, record("listBox", 3));
      EXPECT_EQ(state->drillList, shown);
    }
    EXPECT_EQ(state->exchangeText(), "AAA=");

    // Stored: the box file holds the levels of before.
    disk.fail(false);
    state->dispose();
    restartStore();
    makeState();
    async::runUntil(loop, state->databaseInit());
    EXPECT_EQ(levels(), std::vector<std::int64_t>(10, 0));
    state->dispose();
    restartStore();
  }
}

}  // namespace
}  // namespace lirra

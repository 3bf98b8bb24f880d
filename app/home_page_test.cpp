#include "app/home_page.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/drill_display.h"
#include "app/drill_test_fixture.h"
#include "app/list_screen.h"
#include "store/backend/vm/backend_manager.h"
#include "store/io/test_directory.h"
#include "testing/wait_until.h"
#include "ui/testing/harness.h"
#include "ui/ui.h"

namespace lirra {
namespace {

using testing::FakePlayer;
using testing::MemoryAssets;
using testing::RecordingDevice;
using ui::testing::byIcon;
using ui::testing::byKey;
using ui::testing::byText;
using ui::testing::byTooltip;
using ui::testing::Harness;

// The root view on the harness, with the real store in a scratch directory.
class HomePageTest : public ::testing::Test {
 protected:
  HomePageTest() {
    store = std::make_unique<tessel::TesselImpl>(
        [] { return std::make_shared<tessel::BackendManager>(tessel::BackendManager::select()); });
    store->setDocumentsDirectoryProvider([path = dir.path()] { return async::Future<std::string>::ready(path); });
  }

  ~HomePageTest() override {
    if (harness) {
      harness->close();
      waitUntil([&] { return !store->isBoxOpen("optionBox"); });
    }
  }

  // Starts the program on a window of `size` and waits until grade 0 is imported.
  void start(ui::Size size = {1280, 720}, bool waitForList = true) {
    harness = std::make_unique<Harness>(
        MyApp{.store = store.get(),
              .makeController =
                  [this](ui::Host&) {
                    auto fake = std::make_unique<FakePlayer>(assets);
                    player = fake.get();
                    controller = MyHomePageState::create(
                        {*store, std::move(fake), std::shared_ptr<AssetLoader>(&assets, [](AssetLoader*) {}),
                         std::shared_ptr<DeviceServices>(&device, [](DeviceServices*) {}),
                         testing::seededRandom(5)});
                    return controller;
                  }},
        size);
    if (waitForList) {
      ASSERT_TRUE(waitUntil([&] { return controller->grade == 0 && harness->exists(byText("lirra 0")); }));
      ASSERT_TRUE(waitUntil([&] { return !harness->exists(byText(std::string(kLoadingText) + std::to_string(controller->importProgress))); }));
    }
  }

  // Pumps frames until `done` holds; the store's file work finishes on other threads meanwhile.
  bool waitUntil(const std::function<bool()>& done) {
    const bool held = testing::waitUntil(done, std::chrono::seconds(30), [&] {
      harness->pump(std::chrono::milliseconds(16));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    if (held) harness->pump();
    return held;
  }

  std::shared_ptr<SentenceModel> record(std::int64_t key) { return store->box("listBox")->get(key).as<SentenceModel>(); }

  tessel::io::TestDirectory dir;
  std::unique_ptr<tessel::TesselImpl> store;
  MemoryAssets assets;
  RecordingDevice device;
  FakePlayer* player = nullptr;
  std::shared_ptr<MyHomePageState> controller;
  std::unique_ptr<Harness> harness;
};

TEST_F(HomePageTest, TheLoadingTextShowsUntilTheGradeIsRestored) {
  store->setDocumentsDirectoryProvider(nullptr);
  start({1280, 720}, false);
  harness->settle();
  EXPECT_TRUE(harness->exists(byText("Loading...0")));
  EXPECT_TRUE(harness->exists(byText("lirra -1")));
  EXPECT_EQ(harness->title(), "lirra");
}

TEST_F(HomePageTest, RowsComeInLearningOrderWithTheirIcons) {
  assets.addGrade("pub", 20);
  start({1280, 2600});
  for (int id : {3, 17}) controller->swipeSentence(record(id));
  harness->settle();
  EXPECT_TRUE(harness->exists(byText("lirra 0")));
  std::vector<int> order;
  for (int id = 0; id < 20; ++id) order.push_back(id);
  order.erase(order.begin() + 17);
  order.erase(order.begin() + 3);
  order.push_back(3);
  order.push_back(17);
  float lastY = -1;
  for (int id : order) {
    const ui::Rect rect = harness->rectOf(byText("name " + std::to_string(id)));
    EXPECT_GT(rect.y, lastY) << id;
    lastY = rect.y;
  }
  EXPECT_EQ(harness->findAll(byIcon(ui::icons::run_circle)).size(), 15u);
  EXPECT_EQ(harness->findAll(byIcon(ui::icons::new_label)).size(), 3u);
  EXPECT_EQ(harness->findAll(byIcon(ui::icons::mark_email_read_rounded)).size(), 2u);
  EXPECT_EQ(rowIcon(5, 1), ui::icons::run_circle);
  EXPECT_EQ(rowIcon(15, 0), ui::icons::new_label);
  EXPECT_EQ(rowIcon(15, 1), ui::icons::mark_email_read_rounded);
}

TEST_F(HomePageTest, TheDrawerSwitchesGrades) {
  assets.addGrade("pub", 4);
  assets.addGrade("pub1", 6);
  assets.files["assets/pub1/0.txt"] = "你好\nHello\nnǐ hǎo";
  start();
  harness->tap(byIcon(ui::icons::account_circle_rounded));
  harness->settle();
  EXPECT_TRUE(harness->exists(byText("Lirra 0.1-95-gc928216")));
  harness->tap(byText("Grade 1"));
  ASSERT_TRUE(waitUntil([&] { return harness->exists(byText("你好")); }));
  harness->settle();
  EXPECT_TRUE(harness->exists(byText("lirra 1")));
  EXPECT_FALSE(harness->exists(byText("Grade 1")));
  const std::size_t loads = assets.requests.size();

  // "Grade 1" while grade 1 only closes the drawer.
  controller->selectedIndex = 2;
  harness->tap(byIcon(ui::icons::account_circle_rounded));
  harness->settle();
  harness->tap(byText("Grade 1"));
  harness->settle();
  EXPECT_FALSE(harness->exists(byText("Grade 1")));
  EXPECT_EQ(assets.requests.size(), loads);
  EXPECT_EQ(controller->selectedIndex, 2);
  EXPECT_TRUE(harness->exists(byText("lirra 1")));
}

TEST_F(HomePageTest, ATappedRowPlaysOnceAndIsHighlighted) {
  assets.addGrade("pub", 6);
  start();
  harness->tap(byText("name 4"));
  EXPECT_EQ(controller->selectedIndex, 4);
  for (int clip = 0; clip < 3; ++clip) {
    ASSERT_TRUE(waitUntil([&] { return player->playing; }));
    player->finishClip();
  }
  harness->settle();
  EXPECT_EQ(player->played, (std::vector<std::string>{"pub/4.mp3", "space.mp3", "pub/4v.mp3"}));
  EXPECT_FALSE(player->playing);
  const auto& title = harness->find(byText("name 4")).widget().as<ui::Text>();
  EXPECT_EQ(title.textScale, 2);
  EXPECT_EQ(harness->find(byText("name 3")).widget().as<ui::Text>().textScale, 1);
}

TEST_F(HomePageTest, ASwipeMovesTheRowBehindTheNewOnes) {
  assets.addGrade("pub", 5);
  start();
  harness->drag(byText("name 1"), {600, 0});
  harness->settle();
  EXPECT_EQ(record(1)->level(), 1);
  EXPECT_GT(harness->rectOf(byText("name 1")).y, harness->rectOf(byText("name 4")).y);
  harness->drag(byText("name 1"), {-600, 0});
  harness->settle();
  EXPECT_EQ(record(1)->level(), 0);
  EXPECT_LT(harness->rectOf(byText("name 1")).y, harness->rectOf(byText("name 2")).y);
}

TEST_F(HomePageTest, SynchronizeStandsInTheBarFrom800PixelsAndInAMenuBelow) {
  assets.addGrade("pub", 10);
  start({800, 600});
  EXPECT_TRUE(harness->exists(byText("Synchronize")));
  EXPECT_FALSE(harness->exists(byIcon(ui::icons::menu)));
  harness->resize({799, 600});
  harness->settle();
  EXPECT_FALSE(harness->exists(byText("Synchronize")));
  harness->tap(byIcon(ui::icons::menu));
  harness->settle();
  harness->tap(byText("Synchronize"));
  harness->settle();
  EXPECT_TRUE(harness->exists(byText("Synchronize Learning Records")));
  EXPECT_EQ(controller->syncController->text(), "AAA=");
}

TEST_F(HomePageTest, TheExchangeDialogCopiesPastesAndImports) {
  assets.addGrade("pub", 10);
  start();
  harness->tap(byText("Synchronize"));
  harness->settle();
  harness->tap(byText("Copy To Clipboard"));
  harness->settle();
  EXPECT_EQ(device.clipboard, "AAA=");
  EXPECT_FALSE(harness->exists(byText("Synchronize Learning Records")));

  device.clipboard = "sMA=";
  harness->tap(byText("Synchronize"));
  harness->settle();
  harness->tap(byText("Clear&Paste"));
  harness->settle();
  EXPECT_EQ(controller->syncController->text(), "sMA=");
  harness->tap(byText("Import"));
  harness->settle();
  EXPECT_FALSE(harness->exists(byText("Synchronize Learning Records")));
  std::vector<std::int64_t> marks;
  for (int k = 0; k < 10; ++k) marks.push_back(record(k)->level());
  EXPECT_EQ(marks, (std::vector<std::int64_t>{1, 0, 1, 1, 0, 0, 0, 0, 1, 1}));
  // Back on the list, the remembered rows follow the new ones.
  EXPECT_GT(harness->rectOf(byText("name 0")).y, harness->rectOf(byText("name 7")).y);

  harness->tap(byText("Synchronize"));
  harness->settle();
  harness->tap(byText("Cancel"));
  harness->settle();
  EXPECT_FALSE(harness->exists(byText("Synchronize Learning Records")));
}

TEST_F(HomePageTest, TheDrillDisplayFollowsTheSteps) {
  assets.addGrade("pub", 3);
  start({1200, 720});
  harness->tap(byTooltip("Random play"));
  harness->settle();
  ASSERT_EQ(controller->remainingRounds, 100);
  EXPECT_EQ(device.orientations.back(), (std::vector<sdk::Orientation>{sdk::Orientation::LandscapeRight, sdk::Orientation::LandscapeLeft}));
  EXPECT_EQ(device.wakeLocks.back(), true);
  const std::vector<ui::Color> sweep = controller->sweepColors;
  const std::vector<ui::Color> hidden = controller->hiddenColors;
  auto colorsOf = [&](const char* key) { return harness->find(byKey(key)).widget().as<ui::ColorSweepText>().colors; };
  for (int step = 0; step < 4; ++step) {
    ASSERT_TRUE(waitUntil([&] { return player->playing && controller->playStep == step; }));
    const bool nameFirst = controller->sideOrder == 0;
    EXPECT_EQ(colorsOf("first"), nameFirst || step == 2 ? sweep : hidden) << step;
    EXPECT_EQ(colorsOf("second"), !nameFirst || step == 2 ? sweep : hidden) << step;
    const auto& first = harness->find(byKey("first")).widget().as<ui::ColorSweepText>();
    EXPECT_FLOAT_EQ(first.style.size, 80);
    EXPECT_TRUE(harness->exists(byText("100," + std::to_string(controller->currentSentence->id()))));
    player->finishClip();
    harness->pump();
  }
  ASSERT_TRUE(waitUntil([&] { return player->playing && controller->playStep == 0; }));
  EXPECT_TRUE(harness->exists(byText("99," + std::to_string(controller->currentSentence->id()))));
  EXPECT_TRUE(harness->exists(byText("0.1-95-gc928216")));

  // Mark twice: the icon goes to undo and back, the stored level is as before.
  const std::int64_t id = controller->currentSentence->id();
  harness->tap(byTooltip("Mark remembered."));
  EXPECT_EQ(record(id)->level(), 1);
  EXPECT_TRUE(harness->exists(byIcon(ui::icons::undo)));
  harness->tap(byTooltip("Mark remembered."));
  EXPECT_EQ(record(id)->level(), 0);
  EXPECT_TRUE(harness->exists(byIcon(ui::icons::favorite)));

  harness->tap(byTooltip("Stop play"));
  harness->settle();
  EXPECT_EQ(controller->remainingRounds, 0);
  EXPECT_TRUE(harness->exists(byTooltip("Random play")));
  EXPECT_EQ(device.wakeLocks.back(), false);
  EXPECT_EQ(device.orientations.back(), allOrientations());
}

TEST(DrillLetterSize, IsAFifteenthOfTheWindowWidth) { EXPECT_FLOAT_EQ(drillLetterSize(1200), 80); }

}  // namespace
}  // namespace lirra

#include "app/home_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/drill_display.h"
#include "app/drill_test_fixture.h"
#include "app/list_screen.h"
#include "app/playback_speed.h"
#include "app/tessel_sentence.g.h"
#include "async/detach.h"
#include "async/event_loop.h"
#include "async/run_until.h"
#include "store/backend/vm/backend_manager.h"
#include "store/io/environment.h"
#include "store/io/file.h"
#include "store/io/test_directory.h"
#include "testing/wait_until.h"
#include "ui/runtime.h"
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
  HomePageTest() { makeStore(); }

  // A store as a fresh process has it, on `disk`.
  void makeStore() {
    store = std::make_unique<tessel::TesselImpl>([environment = disk.environment()] {
      return std::make_shared<tessel::BackendManager>(tessel::BackendManager::select(environment));
    });
    store->setDocumentsDirectoryProvider([path = dir.path()] { return async::Future<std::string>::ready(path); });
  }

  // Closes the program as the window's close does; the next start() begins a new run.
  void closeProgram() {
    ASSERT_NO_FATAL_FAILURE(closeAndFinish());
    harness.reset();
    makeStore();
  }

  // Closes the window and, as the application's end does, waits for the store's close: the boxes
  // close side by side, each behind its own writes, and work still in flight when the harness's
  // loop goes would never finish.
  void closeAndFinish() {
    harness->close();
    ASSERT_TRUE(storeClosing.valid()) << "the close was not handed over";
    ASSERT_TRUE(waitUntil([&] { return storeClosing.isReady(); }));
  }

  // Waits until every write queued for the grade's box so far has reached its file.
  void flushWrites() {
    const auto box = store->box("listBox");
    const async::Future<void> written = box->put(0, box->get(0));
    ASSERT_TRUE(waitUntil([&] { return written.isReady(); }));
  }

  // The text scale of the title of the row showing `name`.
  float scaleOf(const std::string& name) { return harness->find(byText(name)).widget().as<ui::Text>().textScale; }

  ~HomePageTest() override {
    if (harness) closeAndFinish();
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
                  },
              .finishBeforeExit = [this](async::Future<void> closing) { storeClosing = std::move(closing); }},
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

  // Starts on a grade of three sentences with its writes done, then a drill; `id` is the
  // sentence the drill plays.
  void startDrill(std::int64_t* id) {
    assets.addGrade("pub", 3);
    start();
    flushWrites();
    harness->key(ui::KeyCode::R);
    ASSERT_TRUE(waitUntil([&] { return player->playing; }));
    *id = controller->currentSentence->id();
  }

  std::shared_ptr<SentenceModel> record(std::int64_t key) { return store->box("listBox")->get(key).as<SentenceModel>(); }

  testing::DiskFault disk;
  tessel::io::TestDirectory dir;
  std::unique_ptr<tessel::TesselImpl> store;
  MemoryAssets assets;
  RecordingDevice device;
  FakePlayer* player = nullptr;
  std::shared_ptr<MyHomePageState> controller;
  std::unique_ptr<Harness> harness;
  // The store's close, once the root view has handed it to the application's end.
  async::Future<void> storeClosing;
};

TEST_F(HomePageTest, TheLoadingTextShowsUntilTheGradeIsRestored) {
  assets.addGrade("pub", 3);
  async::Promise<std::string> documents;
  store->setDocumentsDirectoryProvider([&] { return documents.future(); });
  start({1280, 720}, false);
  harness->settle();
  EXPECT_TRUE(harness->exists(byText("Loading...0")));
  EXPECT_TRUE(harness->exists(byText("lirra -1")));
  EXPECT_EQ(harness->title(), "lirra");
  documents.setValue(dir.path());
  ASSERT_TRUE(waitUntil([&] { return harness->exists(byText("name 2")); }));
  EXPECT_TRUE(harness->exists(byText("lirra 0")));
}

TEST_F(HomePageTest, WhyTheBoxesCannotBeOpenedStandsInPlaceOfTheLoadingText) {
  const testing::OtherLirra other(dir.path());
  start({1280, 720}, false);
  ASSERT_TRUE(waitUntil([&] { return harness->exists(byText("Lirra is already open.")); }));
  EXPECT_FALSE(harness->exists(byText("Loading...0")));
  const ui::Rect message = harness->rectOf(byText("Lirra is already open."));
  EXPECT_NEAR(message.x + message.width / 2, 640, 1) << "centred as the loading text is";
}

TEST_F(HomePageTest, NoSoundIsSaidAtTheFootOfTheListUntilAPlayStarts) {
  assets.addGrade("pub", 3);
  start();
  const std::string said = "No sound device: the sound device went away";
  player->noSound = "the sound device went away";
  harness->tap(byTooltip("Random play"));
  // The drill display gives way to the list at once, with the reason at its foot.
  ASSERT_TRUE(waitUntil([&] { return harness->exists(byText(said)); }));
  EXPECT_FALSE(harness->exists(byTooltip("Stop play")));
  EXPECT_TRUE(harness->exists(byText("name 0")));
  // At the foot of the list, just above the floating button, which would cover its end.
  const ui::Rect line = harness->rectOf(byText(said));
  const ui::Rect button = harness->rectOf(byTooltip("Random play"));
  EXPECT_LT(line.bottom(), button.y);
  EXPECT_GT(line.y, button.y - 60);

  player->noSound.reset();
  harness->tap(byText("name 1"));
  ASSERT_TRUE(waitUntil([&] { return player->playing; }));
  harness->settle();
  EXPECT_FALSE(harness->exists(byText(said)));
}

// A box file whose damaged end the store cut at start-up is said on the list in plain words, with
// where the cut bytes were kept: above the floating button, beside the sound line, until the
// learner dismisses it.
TEST_F(HomePageTest, DamageFoundInTheSavedMarksIsSaidOnTheListUntilDismissed) {
  assets.addGrade("pub", 3);
  start();
  for (int id : {0, 1, 2}) controller->swipeSentence(record(id));
  flushWrites();
  closeProgram();
  const std::string boxFile = dir.file("listbox.tessel");
  tessel::Bytes bytes = tessel::io::readWholeFile(boxFile);
  ASSERT_GT(bytes.size(), 64u);
  for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 16; ++i) bytes[i] ^= 0xFF;
  {
    tessel::io::File file = tessel::io::File::open(boxFile, tessel::io::File::Mode::WriteTruncate);
    file.writeAll(bytes.data(), bytes.size());
    file.close();
  }

  start();
  ASSERT_EQ(store->recoveries().size(), 1u);
  const tessel::Recovery& recovery = store->recoveries()[0];
  EXPECT_EQ(recovery.boxPath, boxFile);
  EXPECT_TRUE(recovery.keptCopy.starts_with(boxFile + ".damaged-")) << recovery.keptCopy;
  const std::string said = "Damage was found in your saved marks, so some marks may have been lost. "
                           "The damaged part was kept in " + recovery.keptCopy + ".";
  EXPECT_EQ(controller->storeDamage, said);
  ASSERT_TRUE(waitUntil([&] { return harness->exists(byText(said)); }));
  // Above the floating button, which would cover its end.
  const ui::Rect line = harness->rectOf(byText(said));
  const ui::Rect button = harness->rectOf(byTooltip("Random play"));
  EXPECT_LT(line.bottom(), button.y);
  EXPECT_TRUE(harness->exists(byText("name 0")));

  // A play and its sound line do not take it away.
  player->noSound = "the sound device went away";
  harness->tap(byText("name 0"));
  ASSERT_TRUE(waitUntil([&] { return harness->exists(byText("No sound device: the sound device went away")); }));
  EXPECT_TRUE(harness->exists(byText(said)));
  EXPECT_LT(harness->rectOf(byText(said)).bottom(), harness->rectOf(byText("No sound device: the sound device went away")).y + 1);

  harness->tap(byText("Dismiss"));
  harness->settle();
  EXPECT_FALSE(harness->exists(byText(said)));
  EXPECT_TRUE(controller->storeDamage.empty());
}

TEST_F(HomePageTest, NoDamageSaysNothing) {
  assets.addGrade("pub", 3);
  start();
  EXPECT_TRUE(store->recoveries().empty());
  EXPECT_TRUE(controller->storeDamage.empty());
  EXPECT_FALSE(harness->exists(byText("Dismiss")));
}

TEST(StoreDamageText, NamesEveryKeptCopy) {
  EXPECT_EQ(storeDamageText({}), "");
  EXPECT_EQ(storeDamageText({{.boxPath = "/d/listbox.tessel", .lengthBefore = 10, .cutAt = 4, .keptCopy = "/d/a"},
                             {.boxPath = "/d/optionbox.tessel", .lengthBefore = 10, .cutAt = 4, .keptCopy = "/d/b"}}),
            "Damage was found in your saved marks, so some marks may have been lost. The damaged parts were kept in "
            "/d/a and /d/b.");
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

// The sentence number in a drill text ("name 3", "value 3."), as the window shows it.
std::int64_t sentenceIn(std::string text) {
  if (text.ends_with(".")) text.pop_back();
  return std::stoll(text.substr(text.rfind(' ') + 1));
}

// A drill whose player answers on later turns, as the real one does, and ends each clip as soon as
// it starts, races through its steps: between a step's texts and the frame that shows them, and
// between a sentence's end and the next one's texts, the window lags behind the controller. M,
// arriving at any turn of that, marks the sentence whose texts the window showed, and nothing
// else; a sentence without sound is shown, said and passed like any other.
TEST_F(HomePageTest, MarkMarksTheSentenceOnScreenWhileTheDrillMovesOn) {
  constexpr int kSentences = 4;
  assets.addGrade("pub", kSentences);
  assets.files.erase("assets/pub/2.mp3");
  assets.files.erase("assets/pub/2v.mp3");
  start({1200, 720});
  flushWrites();
  player->answerLater = true;
  player->finishAtOnce = true;
  // Keys go straight to the window, between two turns of the loop, without running it on.
  ui::Runtime& window = harness->runtime();
  async::EventLoop& loop = harness->loop();
  const auto press = [&](ui::KeyCode key) {
    window.handle(ui::KeyEvent{.key = key, .down = true});
    window.handle(ui::KeyEvent{.key = key, .down = false});
  };
  const auto levels = [&] {
    std::vector<std::int64_t> stored;
    for (int id = 0; id < kSentences; ++id) stored.push_back(record(id)->level());
    return stored;
  };
  const auto textOf = [&](const char* key) { return harness->find(byKey(key)).widget().as<ui::ColorSweepText>().text; };

  press(ui::KeyCode::R);
  ASSERT_EQ(controller->remainingRounds, 100);
  int presses = 0, pickedAhead = 0, shownAhead = 0, silentShown = 0;
  for (int turn = 0; turn < 4000 && controller->remainingRounds > 60; ++turn) {
    loop.runReady();
    if (turn % 3 != 0 || !harness->exists(byKey("first"))) continue;
    const std::string first = textOf("first");
    // Nothing is shown before the drill's first sentence is.
    if (first.empty()) continue;
    const std::int64_t onScreen = sentenceIn(first);
    ASSERT_EQ(sentenceIn(textOf("second")), onScreen) << "turn " << turn;
    EXPECT_TRUE(harness->exists(byText(std::to_string(controller->remainingRounds) + "," + std::to_string(onScreen))) ||
                harness->exists(byText(std::to_string(controller->remainingRounds + 1) + "," + std::to_string(onScreen))))
        << "the counter names the sentence shown, turn " << turn;
    // The sound line goes with the sentence shown.
    EXPECT_EQ(harness->exists(byText(std::string(kSilentSentence))), onScreen == 2) << "turn " << turn;
    if (onScreen == 2) ++silentShown;
    if (controller->currentSentence->id() != onScreen) ++pickedAhead;
    if (controller->shownSentence->id() != onScreen) ++shownAhead;

    std::vector<std::int64_t> expected = levels();
    expected[static_cast<std::size_t>(onScreen)] ^= 1;
    press(ui::KeyCode::M);
    ++presses;
    ASSERT_EQ(levels(), expected) << "M on turn " << turn << " with sentence " << onScreen << " on screen";
  }
  EXPECT_LE(controller->remainingRounds, 60) << "the drill stood still";
  EXPECT_GT(presses, 100);
  // The keys met the window behind the controller both ways.
  EXPECT_GT(pickedAhead, 0) << "no key came while the next sentence was picked and not yet shown";
  EXPECT_GT(shownAhead, 0) << "no key came while the next texts were set and not yet drawn";
  EXPECT_GT(silentShown, 0) << "the sentence without sound never came up";

  press(ui::KeyCode::S);
  player->finishAtOnce = false;
  harness->settle();
  EXPECT_TRUE(harness->exists(byTooltip("Random play")));
  flushWrites();
}

// The drill display says that the sentence shown has no sound where the list says why a play
// could not be heard: in a line across its foot, above the buttons.
TEST_F(HomePageTest, ASentenceWithoutSoundIsSaidAtTheFootOfTheDrillDisplay) {
  assets.addGrade("pub", 1);
  assets.files.erase("assets/pub/0.mp3");
  assets.files.erase("assets/pub/0v.mp3");
  start({1200, 720});
  harness->key(ui::KeyCode::R);
  ASSERT_TRUE(waitUntil([&] { return player->playing; }));
  const std::string said(kSilentSentence);
  ASSERT_TRUE(harness->exists(byText(said)));
  EXPECT_TRUE(harness->exists(byText("100,0")));
  EXPECT_EQ(player->played, std::vector<std::string>{"space.mp3"});
  // Where the list says it: at the foot, right above the buttons, which would cover its end.
  const ui::Rect line = harness->rectOf(byText(said));
  const ui::Rect mark = harness->rectOf(byTooltip("Mark remembered."));
  EXPECT_LT(line.bottom(), mark.y);
  EXPECT_GT(line.y, mark.y - 60);
  EXPECT_TRUE(harness->exists(byText("0.1-95-gc928216")));
  // The drill goes on: the pause, the other side's pause, the separator, and the next round.
  for (int clip = 0; clip < 4; ++clip) {
    ASSERT_TRUE(player->finishClip());
    ASSERT_TRUE(waitUntil([&] { return player->playing; }));
  }
  EXPECT_EQ(player->played, (std::vector<std::string>{"space.mp3", "space.mp3", "space.mp3", "split.mp3", "space.mp3"}));
  EXPECT_TRUE(harness->exists(byText("99,0")));
  EXPECT_TRUE(harness->exists(byText(said)));
}

TEST_F(HomePageTest, TheHighlightKeepsItsPositionWhenASwipeReordersTheList) {
  assets.addGrade("pub", 6);
  start();
  harness->tap(byText("name 2"));
  harness->drag(byText("name 0"), {600, 0});
  harness->settle();
  ASSERT_EQ(record(0)->level(), 1);
  EXPECT_EQ(controller->selectedIndex, 2);
  EXPECT_EQ(scaleOf("name 3"), 2) << "position 2 now holds sentence 3";
  EXPECT_EQ(scaleOf("name 2"), 1);
  EXPECT_GT(harness->rectOf(byText("name 0")).y, harness->rectOf(byText("name 5")).y);
}

// After an update that ships fewer sentences, the list ends with the last shipped one as soon as
// the import is over, although the box still holds the older, longer set.
TEST_F(HomePageTest, AGradeWhoseSentencesShrankShowsNoStaleRowsOnceImported) {
  assets.addGrade("pub", 300);
  start();
  ASSERT_TRUE(waitUntil([&] { return assets.requests.back() == "assets/pub/300.txt"; }));
  flushWrites();
  closeProgram();
  assets.files.clear();
  assets.addGrade("pub", 200);
  assets.requests.clear();
  start();
  ASSERT_TRUE(waitUntil([&] { return !assets.requests.empty() && assets.requests.back() == "assets/pub/200.txt"; }));
  harness->settle();
  EXPECT_FALSE(store->box("listBox")->get(299).isNull());
  EXPECT_EQ(harness->find(byKey("sentences")).widget().as<ui::ListView>().itemCount, 200);
}

TEST_F(HomePageTest, TheListTakesTheKeyboard) {
  assets.addGrade("pub", 30);
  assets.addGrade("pub1", 4);
  start();
  const auto& fab = harness->find(byTooltip("Random play")).widget().as<ui::Tooltip>();
  EXPECT_EQ(fab.shortcut, "R");

  // The arrows move the highlight and play nothing; End scrolls the last row into view.
  harness->key(ui::KeyCode::Down);
  EXPECT_EQ(controller->selectedIndex, 0);
  EXPECT_EQ(scaleOf("name 0"), 2);
  harness->key(ui::KeyCode::End);
  EXPECT_EQ(controller->selectedIndex, 29);
  const ui::Rect last = harness->rectOf(byText("name 29"));
  EXPECT_GE(last.y, ui::AppBar::kHeight);
  EXPECT_LE(last.bottom(), 720);
  harness->key(ui::KeyCode::PageUp);
  EXPECT_LT(controller->selectedIndex, 29);
  harness->key(ui::KeyCode::Home);
  harness->key(ui::KeyCode::Down);
  harness->key(ui::KeyCode::Down);
  EXPECT_EQ(controller->selectedIndex, 2);
  EXPECT_TRUE(player->played.empty());

  // Enter and Space play the highlighted sentence.
  for (ui::KeyCode key : {ui::KeyCode::Enter, ui::KeyCode::Space}) {
    const std::size_t before = player->played.size();
    harness->key(key);
    ASSERT_TRUE(waitUntil([&] { return player->played.size() == before + 1; }));
    EXPECT_EQ(player->played.back(), "pub/2.mp3");
  }

  // M marks the highlighted sentence, as a swipe does: it moves behind the new ones, and the
  // highlight stays at its position.
  harness->key(ui::KeyCode::M);
  harness->settle();
  EXPECT_EQ(record(2)->level(), 1);
  EXPECT_EQ(controller->selectedIndex, 2);
  EXPECT_EQ(scaleOf("name 3"), 2);
  harness->key(ui::KeyCode::M);
  EXPECT_EQ(record(3)->level(), 1);

  // Ctrl+2 and Ctrl+1 switch the grade; Ctrl+S opens "Synchronize".
  harness->key(ui::KeyCode::Digit2, ui::kControl);
  ASSERT_TRUE(waitUntil([&] { return harness->exists(byText("lirra 1")) && harness->exists(byText("name 3")); }));
  harness->key(ui::KeyCode::Digit1, ui::kControl);
  ASSERT_TRUE(waitUntil([&] {
    return harness->exists(byText("lirra 0")) && harness->exists(byKey("sentences")) &&
           harness->find(byKey("sentences")).widget().as<ui::ListView>().itemCount == 30;
  }));
  harness->key(ui::KeyCode::Home);
  harness->key(ui::KeyCode::Down);
  EXPECT_EQ(controller->selectedIndex, 1) << "the list that came with the grade takes the arrows";
  harness->key(ui::KeyCode::S, ui::kControl);
  EXPECT_TRUE(harness->exists(byText("Synchronize Learning Records")));
  harness->key(ui::KeyCode::Escape);

  // R starts "Random play".
  harness->key(ui::KeyCode::R);
  EXPECT_EQ(controller->remainingRounds, 100);
}

TEST_F(HomePageTest, TheDrillDisplayTakesTheKeyboard) {
  assets.addGrade("pub", 3);
  start({1200, 720});
  harness->key(ui::KeyCode::R);
  ASSERT_EQ(controller->remainingRounds, 100);
  ASSERT_TRUE(waitUntil([&] { return player->playing; }));
  EXPECT_EQ(harness->find(byTooltip("Mark remembered.")).widget().as<ui::Tooltip>().shortcut, "M");
  EXPECT_EQ(harness->find(byTooltip("Stop play")).widget().as<ui::Tooltip>().shortcut, "Esc, S");

  // Space plays the current clip again.
  const std::size_t played = player->played.size();
  const std::string clip = player->played.back();
  harness->key(ui::KeyCode::Space);
  ASSERT_TRUE(waitUntil([&] { return player->played.size() == played + 1; }));
  EXPECT_EQ(player->played.back(), clip);
  EXPECT_EQ(controller->playStep, 0);

  // M marks, and takes the mark back.
  const std::int64_t id = controller->currentSentence->id();
  harness->key(ui::KeyCode::M);
  EXPECT_EQ(record(id)->level(), 1);
  EXPECT_TRUE(harness->exists(byIcon(ui::icons::undo)));
  harness->key(ui::KeyCode::M);
  EXPECT_EQ(record(id)->level(), 0);
  EXPECT_TRUE(harness->exists(byIcon(ui::icons::favorite)));

  // S and Escape stop the drill.
  for (ui::KeyCode stop : {ui::KeyCode::S, ui::KeyCode::Escape}) {
    harness->key(stop);
    harness->settle();
    EXPECT_EQ(controller->remainingRounds, 0);
    EXPECT_TRUE(harness->exists(byTooltip("Random play")));
    harness->key(ui::KeyCode::R);
    ASSERT_EQ(controller->remainingRounds, 100);
  }
}

TEST_F(HomePageTest, TheExchangeDialogTakesTheKeyboard) {
  assets.addGrade("pub", 10);
  start();
  const auto withShortcut = [](std::string label) {
    return [label](const ui::Node& n) { return n.widget().is<ui::Tooltip>() && n.widget().as<ui::Tooltip>().shortcut == label; };
  };
  harness->key(ui::KeyCode::S, ui::kControl);
  ASSERT_TRUE(harness->exists(byText("Synchronize Learning Records")));
  EXPECT_TRUE(harness->exists(withShortcut("Esc")));
  EXPECT_TRUE(harness->exists(withShortcut("Enter")));
  harness->key(ui::KeyCode::Escape);
  EXPECT_FALSE(harness->exists(byText("Synchronize Learning Records")));

  // In the field, letters and brackets are text and the editing keys edit; Enter imports.
  harness->key(ui::KeyCode::S, ui::kControl);
  harness->tap(ui::testing::byType<ui::TextField>());
  harness->key(ui::KeyCode::A, ui::kControl);
  harness->key(ui::KeyCode::R);
  harness->type("r");
  harness->key(ui::KeyCode::BracketLeft);
  harness->type("[");
  EXPECT_EQ(controller->syncController->text(), "r[");
  EXPECT_EQ(controller->remainingRounds, 0);
  harness->key(ui::KeyCode::Backspace);
  harness->key(ui::KeyCode::Backspace);
  EXPECT_EQ(controller->speedTenths, 10) << "the speed keys are the field's while it has the focus";
  harness->type("sMA=");
  harness->key(ui::KeyCode::Enter);
  harness->settle();
  EXPECT_FALSE(harness->exists(byText("Synchronize Learning Records")));
  std::vector<std::int64_t> marks;
  for (int k = 0; k < 10; ++k) marks.push_back(record(k)->level());
  EXPECT_EQ(marks, (std::vector<std::int64_t>{1, 0, 1, 1, 0, 0, 0, 0, 1, 1}));

  // Back on the list, the keys are the list's again.
  harness->key(ui::KeyCode::Down);
  EXPECT_EQ(controller->selectedIndex, 0);
}

// The speed from the keys and from the bar's menu: the button shows each step, which reaches the
// player and the option box; the range holds at both ends.
TEST_F(HomePageTest, TheKeysAndTheMenuStepTheSpeedWithinItsRange) {
  assets.addGrade("pub", 3);
  start();
  EXPECT_EQ(harness->find(byTooltip("Playback speed")).widget().as<ui::Tooltip>().shortcut,
            "[ slower, ] faster, Backspace 1.0\u00D7");
  EXPECT_TRUE(harness->exists(byText("1.0\u00D7")));
  const auto press = [&](ui::KeyCode key, int times = 1) {
    return [this, key, times] {
      for (int i = 0; i < times; ++i) harness->key(key);
    };
  };
  const auto choose = [&](const char* label) {
    return [this, label] {
      harness->tap(byTooltip("Playback speed"));
      harness->settle();
      // Every step, the current one ticked.
      for (int tenths = kSlowestSpeed; tenths <= kFastestSpeed; ++tenths) {
        EXPECT_TRUE(harness->exists(byText(speedLabel(tenths)))) << tenths;
      }
      EXPECT_EQ(harness->findAll(byIcon(ui::icons::check)).size(), 1u);
      harness->tap(byText(label));
    };
  };
  const struct {
    const char* step;
    std::function<void()> act;
    int tenths;
  } steps[] = {
      {"[", press(ui::KeyCode::BracketLeft), 9},
      {"[ four times more", press(ui::KeyCode::BracketLeft, 4), 5},
      {"[ at the slowest", press(ui::KeyCode::BracketLeft), 5},
      {"]", press(ui::KeyCode::BracketRight), 6},
      {"Backspace", press(ui::KeyCode::Backspace), 10},
      {"1.5x from the menu", choose("1.5\u00D7"), 15},
      {"] at the fastest", press(ui::KeyCode::BracketRight), 15},
      {"0.7x from the menu", choose("0.7\u00D7"), 7},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    step.act();
    harness->settle();
    EXPECT_EQ(controller->speedTenths, step.tenths);
    EXPECT_TRUE(harness->exists(byText(speedLabel(step.tenths))));
    EXPECT_EQ(player->speed, step.tenths / 10.0);
    EXPECT_EQ(storedSpeed(store->box("optionBox")->get(kSpeedKey)), step.tenths);
  }
  EXPECT_FALSE(harness->exists(byIcon(ui::icons::check))) << "the menu closed";
}

// The speed stands in the bar at every width: before Synchronize, and on a narrow window, where
// Synchronize goes into the menu, before the menu's button.
TEST_F(HomePageTest, TheSpeedStandsInTheBarAtEveryWidth) {
  assets.addGrade("pub", 3);
  start({800, 600});
  const auto speed = byText("1.0\u00D7");
  EXPECT_LT(harness->rectOf(speed).right(), harness->rectOf(byText("Synchronize")).x);
  harness->resize({799, 600});
  harness->settle();
  ASSERT_TRUE(harness->exists(speed));
  EXPECT_LT(harness->rectOf(speed).right(), harness->rectOf(byIcon(ui::icons::menu)).x);
  EXPECT_GT(harness->rectOf(speed).x, harness->rectOf(byText("lirra 0")).right());
}

TEST_F(HomePageTest, TheDrillDisplayShowsAndTakesTheSpeed) {
  std::int64_t id = -1;
  ASSERT_NO_FATAL_FAILURE(startDrill(&id));
  const std::string counter = "100," + std::to_string(id);
  EXPECT_FALSE(harness->exists(byText("1.0\u00D7"))) << "nothing beside the counter at 1.0";
  harness->key(ui::KeyCode::BracketLeft);
  harness->key(ui::KeyCode::BracketLeft);
  harness->settle();
  EXPECT_EQ(controller->speedTenths, 8);
  const ui::Rect speed = harness->rectOf(byText("0.8\u00D7"));
  EXPECT_LT(speed.right(), harness->rectOf(byText(counter)).x);
  EXPECT_NEAR(speed.y, harness->rectOf(byText(counter)).y, 1);
  harness->key(ui::KeyCode::BracketRight);
  harness->settle();
  EXPECT_TRUE(harness->exists(byText("0.9\u00D7")));
  harness->key(ui::KeyCode::Backspace);
  harness->settle();
  EXPECT_EQ(controller->speedTenths, 10);
  EXPECT_FALSE(harness->exists(byText("1.0\u00D7")));
  EXPECT_TRUE(harness->exists(byText(counter)));
  // The speeds' writes land before the fixture takes the store down.
  const auto options = store->box("optionBox");
  const async::Future<void> written = options->put(kSpeedKey, options->get(kSpeedKey));
  ASSERT_TRUE(waitUntil([&] { return written.isReady(); }));
}

// A mark whose write fails: once the box has taken it back, the display shows the stored level.
TEST_F(HomePageTest, AMarkThatCannotBeStoredShowsTheStoredLevel) {
  std::int64_t id = -1;
  ASSERT_NO_FATAL_FAILURE(startDrill(&id));
  disk.fail(true);
  disk.hold();
  harness->key(ui::KeyCode::M);
  harness->pump();
  EXPECT_TRUE(harness->exists(byIcon(ui::icons::undo))) << "the box holds the mark until the write fails";
  EXPECT_EQ(record(id)->level(), 1);
  disk.release();
  ASSERT_TRUE(waitUntil([&] { return harness->exists(byIcon(ui::icons::favorite)); }));
  EXPECT_EQ(record(id)->level(), 0);
  EXPECT_EQ(controller->currentSentence->level(), 0);
  disk.fail(false);
}

// The root view hands the store's close to the application's end, which waits for it: it
// completes only once a mark the disk still holds when the window closes is in the box file.
TEST_F(HomePageTest, TheStoresCloseIsHandedToTheApplicationsEndAndCoversTheLastMark) {
  std::int64_t id = -1;
  ASSERT_NO_FATAL_FAILURE(startDrill(&id));
  disk.hold();
  harness->key(ui::KeyCode::M);
  harness->close();
  ASSERT_TRUE(storeClosing.valid()) << "the close was not handed over";
  harness->pump();
  EXPECT_FALSE(storeClosing.isReady()) << "the close completed before the held mark was written";
  disk.release();
  ASSERT_TRUE(waitUntil([&] { return storeClosing.isReady(); }));
  EXPECT_FALSE(storeClosing.hasError());
  harness.reset();

  async::EventLoop loop;
  makeStore();
  store->init(dir.path());
  store->registerAdapter<SentenceModel>(std::make_shared<SentenceModelAdapter>());
  auto box = async::runUntil(loop, store->openBox("listBox"));
  EXPECT_EQ(box->get(id).as<SentenceModel>()->level(), 1);
  async::runUntil(loop, store->close());
}

// The drill reports nothing to the learner; what failed goes to standard error.
TEST_F(HomePageTest, AFailingActionLeavesTheScreenAsItWasAndIsWrittenToStandardError) {
  assets.addGrade("pub", 3);
  start();
  harness->key(ui::KeyCode::R);
  ASSERT_EQ(controller->remainingRounds, 100);
  // The grade's box is gone from under the drill.
  async::detach(store->box("listBox")->close());
  ASSERT_TRUE(waitUntil([&] { return !store->isBoxOpen("listBox"); }));
  ::testing::internal::CaptureStderr();
  harness->tap(byTooltip("Mark remembered."));
  harness->key(ui::KeyCode::M);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(errors, ::testing::HasSubstr("lirra: Mark failed: "));
  EXPECT_TRUE(harness->exists(byIcon(ui::icons::favorite)));
  EXPECT_EQ(controller->remainingRounds, 100);
}

// Each grade's progress, in the bar (the current grade) and in the drawer (both), against what
// its box holds after each change; the figures follow a change without waiting for anything.
TEST_F(HomePageTest, ProgressFollowsEveryChangeAsTheBoxesHoldIt) {
  assets.addGrade("pub", 10);
  // Tall enough for every row: a swiped row goes to the end of the list.
  const ui::Size window{1280, 1200};
  start(window);
  const auto switchTo = [&](int g, int files) {
    harness->tap(byIcon(ui::icons::account_circle_rounded));
    harness->settle();
    harness->tap(byText("Grade " + std::to_string(g)));
    const std::string last = "assets/" + std::string(g == 0 ? "pub" : "pub1") + "/" + std::to_string(files) + ".txt";
    ASSERT_TRUE(waitUntil([&] { return controller->grade == g && assets.requests.back() == last; }));
  };
  struct Case {
    const char* change;
    std::function<void()> make;
    std::string grade0;  // the figure expected, "" for none
    std::string grade1;
  };
  const std::vector<Case> cases = {
      {"the start's import", [] {}, "0 of 10 remembered", ""},
      {"a swipe", [&] { harness->drag(byText("name 1"), {600, 0}); }, "1 of 10 remembered", ""},
      {"a take-back", [&] { harness->drag(byText("name 1"), {-600, 0}); }, "0 of 10 remembered", ""},
      {"Mark in the drill",
       [&] {
         harness->key(ui::KeyCode::R);
         ASSERT_TRUE(waitUntil([&] { return player->playing; }));
         harness->key(ui::KeyCode::M);
         harness->key(ui::KeyCode::S);
       },
       "1 of 10 remembered", ""},
      {"the exchange's import",
       [&] {
         device.clipboard = "sMA=";
         harness->key(ui::KeyCode::S, ui::kControl);
         harness->tap(byText("Clear&Paste"));
         harness->settle();
         harness->tap(byText("Import"));
       },
       "5 of 10 remembered", ""},
      {"a grade without sentences", [&] { switchTo(1, 0); }, "5 of 10 remembered", ""},
      {"back to grade 0", [&] { switchTo(0, 10); }, "5 of 10 remembered", ""},
      {"a grade switch's import",
       [&] {
         assets.addGrade("pub1", 6);
         switchTo(1, 6);
       },
       "5 of 10 remembered", "0 of 6 remembered"},
      {"a swipe on grade 1", [&] { harness->drag(byText("name 2"), {600, 0}); }, "5 of 10 remembered", "1 of 6 remembered"},
      {"an update that ships fewer sentences",
       [&] {
         closeProgram();
         assets.files.erase("assets/pub1/5.txt");
         assets.requests.clear();
         start(window, false);
         ASSERT_TRUE(waitUntil([&] { return !assets.requests.empty() && assets.requests.back() == "assets/pub1/5.txt"; }));
       },
       "5 of 10 remembered", "1 of 5 remembered"},
      {"a swipe whose write fails, the grade switched before the next frame",
       [&] {
         disk.fail(true);
         disk.hold();
         controller->swipeSentence(store->box("listBox1")->get(0).as<SentenceModel>());
         controller->setGrade(0);
         ASSERT_TRUE(waitUntil([&] { return assets.requests.back() == "assets/pub/10.txt"; }));
         harness->tap(byIcon(ui::icons::account_circle_rounded));
         harness->settle();
         EXPECT_EQ(harness->find(byKey("progress 1")).widget().as<ui::Text>().text, "2 of 5 remembered")
             << "the box holds the mark until its write fails";
         harness->tapAt({1100, 400});
         disk.release();
         ASSERT_TRUE(waitUntil([&] { return store->box("listBox1")->get(0).as<SentenceModel>()->level() == 0; }));
         disk.fail(false);
       },
       "5 of 10 remembered", "1 of 5 remembered"},
  };

  // The figure of a box as its records are: keys up to the first gap, levels 0 and 1.
  const auto heldIn = [&](const std::string& name) {
    int remembered = 0;
    int total = 0;
    for (int k = 0;; ++k) {
      const auto held = store->box(name)->get(k).as<SentenceModel>();
      if (!held) break;
      ++total;
      if (held->level() == 1) ++remembered;
    }
    return total == 0 ? std::string() : std::to_string(remembered) + " of " + std::to_string(total) + " remembered";
  };
  // How far a bar's fill reaches across its track.
  const auto filled = [](ui::Node& bar) {
    float fill = 0;
    std::function<void(ui::Node&)> visit = [&](ui::Node& n) {
      if (n.widget().is<ui::Container>() && n.widget().as<ui::Container>().color == ProgressBar::kFill) fill = n.globalRect().width;
      n.forEachChild(visit);
    };
    bar.forEachChild(visit);
    return fill / bar.globalRect().width;
  };
  const ui::Text& title = harness->find(byText("lirra 0")).widget().as<ui::Text>();
  const ui::TextStyle titleStyle = title.style;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    c.make();
    harness->settle();
    const std::vector<std::string> expected{c.grade0, c.grade1};
    for (int g = 0; g < kGradeCount; ++g) EXPECT_EQ(heldIn(gradeBoxName(g)), expected[g]) << "grade " << g << " holds";

    // The bar: the current grade's figure beside its title, in the title's style and fainter.
    const std::string& current = expected[controller->grade];
    ASSERT_TRUE(harness->exists(byText("lirra " + std::to_string(controller->grade))));
    std::vector<ui::Node*> inBar;
    for (ui::Node* n : harness->findAll([](const ui::Node& n) { return n.widget().is<ui::Text>(); })) {
      if (n->globalRect().bottom() <= ui::AppBar::kHeight && n->widget().as<ui::Text>().text.ends_with(" remembered")) inBar.push_back(n);
    }
    if (current.empty()) {
      EXPECT_TRUE(inBar.empty());
    } else {
      ASSERT_EQ(inBar.size(), 1u);
      const ui::Text& note = inBar[0]->widget().as<ui::Text>();
      EXPECT_EQ(note.text, current);
      EXPECT_EQ(note.style.size, titleStyle.size);
      EXPECT_EQ(note.style.weight, titleStyle.weight);
      EXPECT_LT(note.style.color.alpha(), titleStyle.color.alpha());
      EXPECT_GT(inBar[0]->globalRect().x, harness->rectOf(byText("lirra " + std::to_string(controller->grade))).right());
    }

    // The drawer: each grade's figure under its name, and a bar filled as far.
    harness->tap(byIcon(ui::icons::account_circle_rounded));
    harness->settle();
    std::vector<ui::Node*> bars = harness->findAll(ui::testing::byType<ProgressBar>());
    std::sort(bars.begin(), bars.end(), [](ui::Node* a, ui::Node* b) { return a->globalRect().y < b->globalRect().y; });
    std::size_t bar = 0;
    for (int g = 0; g < kGradeCount; ++g) {
      const std::string key = "progress " + std::to_string(g);
      if (expected[g].empty()) {
        EXPECT_FALSE(harness->exists(byKey(key))) << "grade " << g;
        continue;
      }
      ASSERT_TRUE(harness->exists(byKey(key))) << "grade " << g;
      EXPECT_EQ(harness->find(byKey(key)).widget().as<ui::Text>().text, expected[g]);
      EXPECT_GT(harness->rectOf(byKey(key)).y, harness->rectOf(byText("Grade " + std::to_string(g))).y);
      ASSERT_LT(bar, bars.size());
      const GradeProgress shown = bars[bar]->widget().as<ProgressBar>().progress;
      EXPECT_EQ(progressText(shown), expected[g]);
      EXPECT_NEAR(filled(*bars[bar]), static_cast<float>(shown.remembered) / static_cast<float>(shown.total), 0.01) << "grade " << g;
      ++bar;
    }
    EXPECT_EQ(bar, bars.size());
    harness->tapAt({1100, 400});
    harness->settle();
    ASSERT_FALSE(harness->exists(byText("Grade 0"))) << "the drawer closed";
  }
}

// Before start-up has opened the boxes, and for good when it could not, the list's actions have
// nothing to act on: they do nothing, and nothing is written to standard error.
TEST_F(HomePageTest, TheListsActionsDoNothingUntilTheBoxesAreOpen) {
  assets.addGrade("pub", 3);
  async::Promise<std::string> documents;
  std::optional<testing::OtherLirra> other;
  struct Case {
    const char* screen;
    std::function<void()> prepare;
    std::string shown;
    std::function<void()> finish;
  };
  const std::vector<Case> cases = {
      {"still loading", [&] { store->setDocumentsDirectoryProvider([&] { return documents.future(); }); }, "Loading...0",
       [&] {
         // Start-up goes on, and with the list come its actions.
         documents.setValue(dir.path());
         ASSERT_TRUE(waitUntil([&] { return harness->exists(byText("name 2")); }));
         harness->key(ui::KeyCode::R);
         EXPECT_EQ(controller->remainingRounds, 100);
       }},
      {"boxes that could not be opened", [&] { other.emplace(dir.path()); }, "Lirra is already open.", [&] { other.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    c.prepare();
    start({1280, 720}, false);
    ASSERT_TRUE(waitUntil([&] { return harness->exists(byText(c.shown)); }));
    device.wakeLocks.clear();
    assets.requests.clear();
    ::testing::internal::CaptureStderr();
    harness->tap(byTooltip("Random play"));
    harness->key(ui::KeyCode::R);
    harness->key(ui::KeyCode::S, ui::kControl);
    harness->key(ui::KeyCode::Digit2, ui::kControl);
    harness->tap(byText("Synchronize"));
    harness->tap(byIcon(ui::icons::account_circle_rounded));
    harness->settle();
    harness->tap(byText("Grade 1"));
    harness->settle();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(controller->remainingRounds, 0);
    EXPECT_EQ(controller->grade, -1);
    EXPECT_TRUE(harness->exists(byText("lirra -1")));
    EXPECT_TRUE(harness->exists(byText(c.shown)));
    EXPECT_FALSE(harness->exists(byText("Synchronize Learning Records")));
    EXPECT_FALSE(harness->exists(byText("Grade 1"))) << "the drawer closed";
    EXPECT_TRUE(device.wakeLocks.empty());
    EXPECT_TRUE(assets.requests.empty());

    c.finish();
    closeProgram();
  }
}

TEST(DrillLetterSize, IsAFifteenthOfTheWindowWidth) { EXPECT_FLOAT_EQ(drillLetterSize(1200), 80); }

}  // namespace
}  // namespace lirra

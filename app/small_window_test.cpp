// The screens on the smallest window the hosts allow (LIRRA_MINIMUM_WINDOW_WIDTH x
// LIRRA_MINIMUM_WINDOW_HEIGHT logical pixels, from the build), with the sentences that ship: every
// screen still reads there, and the play button covers neither the list's last row nor the sound
// line at its foot.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/drill_test_fixture.h"
#include "app/home_page.h"
#include "app/playback_speed.h"
#include "app/tessel_sentence.g.h"
#include "async/detach.h"
#include "store/io/test_directory.h"
#include "testing/wait_until.h"
#include "ui/testing/harness.h"
#include "ui/ui.h"

namespace lirra {
namespace {

using ui::testing::byIcon;
using ui::testing::byKey;
using ui::testing::byText;
using ui::testing::byTooltip;
using ui::testing::byType;
using ui::testing::Harness;

constexpr ui::Size kSmallest{LIRRA_MINIMUM_WINDOW_WIDTH, LIRRA_MINIMUM_WINDOW_HEIGHT};
// The grade that ships, as the program imports it; its longest sentence.
constexpr const char* kGrade = "pub";
constexpr int kLongest = 43;

// The words of a text, split at white space.
std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// What a person reads on a screen: its texts and icons.
std::vector<ui::Node*> readables(ui::Node& root) {
  std::vector<ui::Node*> found;
  std::function<void(ui::Node&)> walk = [&](ui::Node& n) {
    const ui::Widget& w = n.widget();
    if (w.is<ui::Text>() || w.is<ui::ColorSweepText>() || w.is<ui::Icon>()) found.push_back(&n);
    n.forEachChild(walk);
  };
  walk(root);
  return found;
}

std::string describe(const ui::Node& n) {
  const ui::Widget& w = n.widget();
  if (w.is<ui::Text>()) return "\"" + w.as<ui::Text>().text + "\"";
  if (w.is<ui::ColorSweepText>()) return "\"" + w.as<ui::ColorSweepText>().text + "\"";
  return "an icon";
}

bool inside(const ui::Rect& inner, const ui::Rect& outer) {
  constexpr float kSlack = 0.5f;
  return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack && inner.right() <= outer.right() + kSlack &&
         inner.bottom() <= outer.bottom() + kSlack;
}

class SmallWindowTest : public ::testing::Test {
 protected:
  SmallWindowTest() {
    store = std::make_unique<tessel::TesselImpl>([environment = disk.environment()] {
      return std::make_shared<tessel::BackendManager>(tessel::BackendManager::select(environment));
    });
    store->setDocumentsDirectoryProvider([path = dir.path()] { return async::Future<std::string>::ready(path); });
    for (int n = 0;; ++n) {
      const std::string name = std::string(kGrade) + "/" + std::to_string(n);
      std::ifstream text(std::string(LIRRA_ASSETS_DIR) + "/" + name + ".txt");
      if (!text) break;
      std::ostringstream lines;
      lines << text.rdbuf();
      assets.files["assets/" + name + ".txt"] = lines.str();
      assets.files["assets/" + name + ".mp3"] = "mp3";
      assets.files["assets/" + name + "v.mp3"] = "mp3";
      sentences = n + 1;
    }
    assets.files["assets/space.mp3"] = "mp3";
    assets.files["assets/split.mp3"] = "mp3";
  }

  ~SmallWindowTest() override {
    if (!harness) return;
    harness->close();
    EXPECT_TRUE(waitUntil([&] { return storeClosing.valid() && storeClosing.isReady(); }));
  }

  // Starts the program on the smallest window and waits until the grade is imported.
  void start() {
    ASSERT_GT(sentences, kLongest) << "the grade's texts are not in " << LIRRA_ASSETS_DIR;
    harness = std::make_unique<Harness>(
        MyApp{.store = store.get(),
              .makeController =
                  [this](ui::Host&) {
                    auto fake = std::make_unique<testing::FakePlayer>(assets);
                    player = fake.get();
                    controller = MyHomePageState::create(
                        {*store, std::move(fake), std::shared_ptr<AssetLoader>(&assets, [](AssetLoader*) {}),
                         std::shared_ptr<DeviceServices>(&device, [](DeviceServices*) {}), testing::seededRandom(5)});
                    return controller;
                  },
              .finishBeforeExit = [this](async::Future<void> closing) { storeClosing = std::move(closing); }},
        kSmallest);
    ASSERT_TRUE(waitUntil([&] { return controller->importProgress >= sentences - 1 && harness->exists(byText("lirra 0")); }));
    harness->settle();
  }

  // Pumps frames until `done` holds; the store's file work finishes on other threads meanwhile.
  bool waitUntil(const std::function<bool()>& done) {
    const bool held = lirra::testing::waitUntil(done, std::chrono::seconds(30), [&] {
      harness->pump(std::chrono::milliseconds(16));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    if (held) harness->settle();
    return held;
  }

  ui::Rect window() const { return {0, 0, kSmallest.width, kSmallest.height}; }

  // The texts and icons under `root` read: none covers another, each lies inside `area` (when
  // given), and no word is wider than its text's box, so none is broken across lines.
  void expectReadable(ui::Node& root, const char* where, std::optional<ui::Rect> area = std::nullopt) {
    SCOPED_TRACE(where);
    const std::vector<ui::Node*> found = readables(root);
    EXPECT_FALSE(found.empty());
    for (std::size_t i = 0; i < found.size(); ++i) {
      const ui::Rect rect = found[i]->globalRect();
      if (area) {
        EXPECT_TRUE(inside(rect, *area)) << describe(*found[i]) << " leaves its place";
      }
      for (std::size_t j = i + 1; j < found.size(); ++j) {
        EXPECT_FALSE(rect.intersects(found[j]->globalRect().inflated(-0.5f)))
            << describe(*found[i]) << " and " << describe(*found[j]) << " overlap";
      }
      const ui::Widget& w = found[i]->widget();
      std::string text;
      ui::FontSpec font;
      if (w.is<ui::Text>()) {
        text = w.as<ui::Text>().text;
        font = w.as<ui::Text>().style.font(w.as<ui::Text>().textScale);
      } else if (w.is<ui::ColorSweepText>()) {
        text = w.as<ui::ColorSweepText>().text;
        font = w.as<ui::ColorSweepText>().style.font();
      }
      for (const std::string& word : wordsOf(text)) {
        const float width = harness->textShaper().measure(ui::TextBlock{.text = word, .font = font}).size.width;
        EXPECT_LE(width, rect.width + 0.5f) << "\"" << word << "\" of " << describe(*found[i]) << " breaks";
      }
    }
  }

  testing::DiskFault disk;
  tessel::io::TestDirectory dir;
  std::unique_ptr<tessel::TesselImpl> store;
  testing::MemoryAssets assets;
  int sentences = 0;
  testing::RecordingDevice device;
  testing::FakePlayer* player = nullptr;
  std::shared_ptr<MyHomePageState> controller;
  std::unique_ptr<Harness> harness;
  async::Future<void> storeClosing;
};

// The list and the sound line at its foot have room above the play button: brought into view,
// the last row stands whole above it, and so does the line.
TEST_F(SmallWindowTest, TheLastRowAndTheSoundLineReadAboveThePlayButton) {
  ASSERT_NO_FATAL_FAILURE(start());
  const std::string last = std::to_string(sentences - 1);
  const auto button = [&] { return harness->rectOf(byTooltip("Random play")); };
  harness->key(ui::KeyCode::End);
  harness->settle();
  EXPECT_LE(harness->rectOf(byKey(last)).bottom(), button().y) << "highlighted from the keys";
  harness->key(ui::KeyCode::Home);
  for (int turn = 0; turn < 100 && !harness->exists(byKey(last)); ++turn) harness->wheel(byKey("sentences"), 600);
  harness->wheel(byKey("sentences"), 600);
  harness->settle();
  EXPECT_LE(harness->rectOf(byKey(last)).bottom(), button().y) << "scrolled to the end";

  const std::string said = "No sound device: the sound device went away";
  player->noSound = "the sound device went away";
  harness->tap(byTooltip("Random play"));
  ASSERT_TRUE(waitUntil([&] { return harness->exists(byText(said)); }));
  EXPECT_LE(harness->rectOf(byText(said)).bottom(), button().y);
  EXPECT_TRUE(inside(harness->rectOf(byText(said)), window()));
  harness->key(ui::KeyCode::End);
  harness->settle();
  EXPECT_LE(harness->rectOf(byKey(last)).bottom(), harness->rectOf(byText(said)).y) << "the line covers no row";
}

// Every screen reads on the smallest window: the list (its bar with the title, the speed and the
// menu button; its rows, the longest one highlighted at twice the size), both menus, the drawer,
// the exchange dialog and the drill display with the longest sentence.
TEST_F(SmallWindowTest, EveryScreenReadsOnTheSmallestWindow) {
  ASSERT_NO_FATAL_FAILURE(start());
  controller->highlightSentence(kLongest);
  harness->settle();
  ASSERT_TRUE(harness->exists(byKey(std::to_string(kLongest))));
  ui::Node& bar = harness->find(byType<ui::AppBar>());
  expectReadable(bar, "the bar", bar.globalRect());
  for (ui::Node* row : harness->findAll(byType<ui::Card>())) expectReadable(*row, "a row");

  harness->tap(byTooltip("Playback speed"));
  harness->settle();
  for (int tenths = kSlowestSpeed; tenths <= kFastestSpeed; ++tenths) {
    EXPECT_TRUE(inside(harness->rectOf(byText(speedLabel(tenths))), window())) << speedLabel(tenths);
  }
  harness->key(ui::KeyCode::Escape);
  harness->tap(byIcon(ui::icons::menu));
  harness->settle();
  EXPECT_TRUE(inside(harness->rectOf(byText("Synchronize")), window()));
  harness->key(ui::KeyCode::Escape);

  harness->tap(byIcon(ui::icons::account_circle_rounded));
  harness->settle();
  ui::Node& drawer = harness->find(byType<ui::Drawer>());
  expectReadable(drawer, "the drawer", drawer.globalRect());
  EXPECT_LT(drawer.globalRect().right(), kSmallest.width - 48) << "room beside the drawer to close it";
  harness->tapAt({kSmallest.width - 8, kSmallest.height / 2});
  harness->settle();
  ASSERT_FALSE(harness->exists(byType<ui::Drawer>()));

  async::detach(controller->syncString());
  harness->settle();
  ui::Node& dialog = harness->find(byType<ui::AlertDialog>());
  expectReadable(dialog, "the exchange dialog", dialog.globalRect());
  EXPECT_TRUE(inside(dialog.globalRect(), window()));
  harness->key(ui::KeyCode::Escape);
  harness->settle();

  harness->tap(byTooltip("Random play"));
  ASSERT_TRUE(waitUntil([&] { return player->playing; }));
  const auto longest = store->box("listBox")->get(kLongest).as<SentenceModel>();
  controller->currentSentence = longest;
  controller->firstText = longest->name();
  controller->secondText = longest->value();
  controller->playStep = 2;
  harness->key(ui::KeyCode::BracketLeft);  // a speed beside the counter, and a rebuild
  harness->settle();
  ASSERT_TRUE(harness->exists(byText(longest->name())));
  expectReadable(*harness->runtime().root(), "the drill display", window());
}

}  // namespace
}  // namespace lirra

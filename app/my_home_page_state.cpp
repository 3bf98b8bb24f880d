#include "app/my_home_page_state.h"

#include <algorithm>
#include <random>
#include <string>
#include <utility>

#include "app/tessel_sentence.g.h"
#include "async/detach.h"

namespace lirra {

RandomSource systemRandomSource() {
  return [] {
    return RandomDraw([generator = std::mt19937_64(std::random_device{}())](std::int64_t bound) mutable {
      return std::uniform_int_distribution<std::int64_t>(0, bound - 1)(generator);
    });
  };
}

std::vector<sdk::Orientation> allOrientations() {
  return {sdk::Orientation::PortraitUp, sdk::Orientation::PortraitDown, sdk::Orientation::LandscapeRight,
          sdk::Orientation::LandscapeLeft};
}

std::shared_ptr<MyHomePageState> MyHomePageState::create(DrillPlatform platform) {
  return std::shared_ptr<MyHomePageState>(new MyHomePageState(std::move(platform)));
}

MyHomePageState::MyHomePageState(DrillPlatform platform)
    : player(std::move(platform.player)),
      store_(platform.store),
      assets_(platform.assets),
      device_(platform.device),
      random_(std::move(platform.random)) {}

MyHomePageState::~MyHomePageState() = default;

void MyHomePageState::rebuild() {
  if (!disposed_ && requestRebuild_) requestRebuild_();
}

void MyHomePageState::storeRecord(const std::shared_ptr<tessel::Box>& box, std::shared_ptr<SentenceModel> record,
                                  bool asBatch) {
  const std::int64_t id = record->id();
  async::Future<void> write = asBatch ? box->putAll({{id, boxValue(record)}}) : box->put(id, boxValue(record));
  async::detach(_refreshIfFailed(std::move(write), box, std::move(record)));
}

async::Future<void> MyHomePageState::_refreshIfFailed(async::Future<void> write, std::shared_ptr<tessel::Box> box,
                                                      std::shared_ptr<SentenceModel> record) {
  auto keepAlive = shared_from_this();
  try {
    co_await write;
  } catch (...) {
    if (!disposed_) {
      try {
        // What the box returns now is the record the write replaced (or a newer one).
        if (currentSentence == record) {
          if (auto stored = box->get(record->id()).as<SentenceModel>()) currentSentence = std::move(stored);
        }
        if (std::find(drillList.begin(), drillList.end(), record) != drillList.end()) drillList = fetchSentences();
      } catch (const std::exception&) {
        // A box closed meanwhile leaves nothing to show.
      }
      rebuild();
    }
    throw;
  }
}

void MyHomePageState::initState() {
  async::detach(initDatabase());
  // The player lives exactly as long as this controller, so the raw pointer cannot dangle.
  player->onComplete([this] { playEnd(); });
}

async::Future<void> MyHomePageState::initDatabase() {
  auto keepAlive = shared_from_this();
  try {
    co_await databaseInit();
  } catch (...) {
    // The grade is read all the same; an unopened "optionBox" ends start-up just below.
  }
  std::int64_t stored = store_.box("optionBox")->get("grade", 0).asInt();
  if (stored < 0) stored = 0;
  restoreSpeed();
  setGrade(static_cast<int>(stored));
}

async::Future<void> MyHomePageState::databaseInit() {
  auto keepAlive = shared_from_this();
  co_await store_.initPlume();
  store_.registerAdapter<SentenceModel>(std::make_shared<SentenceModelAdapter>());
  co_await store_.openBox("optionBox");
  co_await store_.openBox("listBox");
  co_await store_.openBox("listBox1");
}

void MyHomePageState::setGrade(int g) {
  if (g == grade) return;
  const std::string suffix = g == 0 ? "" : std::to_string(g);
  boxName = "listBox" + suffix;
  assetFolder = "pub" + suffix;
  grade = g;
  async::detach(store_.box("optionBox")->put("grade", g));
  selectedIndex = -1;
  async::detach(loadAssets());
}

void MyHomePageState::dispose() {
  disposed_ = true;
  async::detach(player->stop());
  async::detach(player->release());
  async::detach(player->dispose());
}

}  // namespace lirra

#include "app/my_home_page_state.h"

#include <algorithm>
#include <iostream>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include "app/tessel_sentence.g.h"
#include "async/detach.h"
#include "store/errors.h"
#include "store/io/file.h"

namespace lirra {
namespace {

bool heldByAnotherLirra(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::system_error& e) {
    return tessel::io::lockHeldElsewhere(e.code());
  } catch (...) {
    return false;
  }
}

// What the learner is told about a failure: the system's own message, not the wording around it
// that says which C++ error it was.
std::string plainReason(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::system_error& e) {
    return e.code().message();
  } catch (const tessel::TesselError& e) {
    return e.message();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an unknown failure";
  }
}

}  // namespace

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
  _forgetCounts(*box);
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
      // The box has taken the change back.
      _forgetCounts(*box);
      try {
        // What the box returns now is the record the write replaced (or a newer one).
        if (currentSentence == record || shownSentence == record) {
          if (auto stored = box->get(record->id()).as<SentenceModel>()) {
            if (currentSentence == record) currentSentence = stored;
            if (shownSentence == record) shownSentence = stored;
          }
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
  std::exception_ptr failure;
  try {
    co_await databaseInit();
  } catch (...) {
    failure = std::current_exception();
  }
  // What the opens that succeeded cut, even when a later one failed.
  _tellStoreDamage();
  if (failure) {
    co_await _storeFailed(failure);
    co_return;
  }
  // A damaged or hand-edited option box may name a grade whose box is never opened: the list
  // would stay loading for ever, so such a grade counts as grade 0, as a missing one does.
  const tessel::Value stored = store_.box("optionBox")->get("grade", 0);
  const bool names = stored.kind() == tessel::Value::Kind::Int && stored.asInt() >= 0 && stored.asInt() < kGradeCount;
  restoreSpeed();
  setGrade(names ? static_cast<int>(stored.asInt()) : 0);
}

async::Future<void> MyHomePageState::databaseInit() {
  auto keepAlive = shared_from_this();
  co_await store_.initPlume();
  store_.registerAdapter<SentenceModel>(std::make_shared<SentenceModelAdapter>());
  co_await store_.openBox("optionBox");
  co_await store_.openBox("listBox");
  co_await store_.openBox("listBox1");
}

async::Future<void> MyHomePageState::_storeFailed(std::exception_ptr error) {
  auto keepAlive = shared_from_this();
  if (!heldByAnotherLirra(error)) {
    const std::string folder = store_.homePath().empty() ? "your documents folder" : store_.homePath();
    _tell(storeFailure, "Lirra cannot open its files in " + folder + ": " + plainReason(error));
    co_return;
  }
  // A second start (a double click twice) found the boxes of the Lirra that is open: it has
  // nothing of its own to show, so it takes the learner there where the platform allows.
  _tell(storeFailure, "Lirra is already open.");
  bool shown = false;
  try {
    shown = co_await device_->showOtherInstance();
  } catch (const std::exception&) {
    // The message stays on screen: the learner finds the other window.
  }
  if (shown && !disposed_) device_->closeWindow();
}

std::string storeDamageText(const std::vector<tessel::Recovery>& recoveries) {
  if (recoveries.empty()) return {};
  std::string copies;
  for (std::size_t i = 0; i < recoveries.size(); ++i) {
    if (i > 0) copies += i + 1 == recoveries.size() ? " and " : ", ";
    copies += recoveries[i].keptCopy;
  }
  return std::string("Damage was found in your saved marks, so some marks may have been lost. ") +
         (recoveries.size() == 1 ? "The damaged part was kept in " : "The damaged parts were kept in ") + copies + ".";
}

void MyHomePageState::_tellStoreDamage() {
  // The store has said so on standard error already, with the lengths.
  storeDamage = storeDamageText(store_.recoveries());
  if (!storeDamage.empty()) rebuild();
}

void MyHomePageState::dismissStoreDamage() {
  if (storeDamage.empty()) return;
  storeDamage.clear();
  rebuild();
}

void MyHomePageState::_tell(std::string& shown, std::string message) {
  std::cerr << message << std::endl;
  shown = std::move(message);
  rebuild();
}

std::string gradeBoxName(int g) { return g == 0 ? "listBox" : "listBox" + std::to_string(g); }

void MyHomePageState::setGrade(int g) {
  if (g == grade) return;
  boxName = gradeBoxName(g);
  assetFolder = g == 0 ? "pub" : "pub" + std::to_string(g);
  grade = g;
  async::detach(store_.box("optionBox")->put("grade", g));
  selectedIndex = -1;
  // The sentence shown last is another grade's: the next drill shows nothing of it, and Mark
  // cannot reach this grade's sentence of the same number through it.
  shownSentence.reset();
  firstText.clear();
  secondText.clear();
  async::detach(loadAssets());
}

bool MyHomePageState::boxesOpen() const {
  // boxName names a box only once start-up has opened every box and restored the grade.
  return store_.isBoxOpen("optionBox") && store_.isBoxOpen(boxName);
}

void MyHomePageState::dispose() {
  disposed_ = true;
  async::detach(player->stop());
  async::detach(player->release());
  async::detach(player->dispose());
}

}  // namespace lirra

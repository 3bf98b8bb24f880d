#pragma once
// The drill controller on the real store in a scratch directory, with a fake audio player, assets
// held in memory and recorded device services (app/drill_fakes.h). Test utility only.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/drill_fakes.h"
#include "app/drill_platform.h"
#include "app/my_home_page_state.h"
#include "async/event_loop.h"
#include "async/future.h"
#include "store/backend/vm/backend_manager.h"
#include "store/io/environment.h"
#include "store/io/test_directory.h"
#include "async/run_until.h"
#include "store/tessel_impl.h"

namespace lirra::testing {

// Draws a script of numbers, in order; a draw past its end fails the test.
inline RandomSource scriptedRandom(std::shared_ptr<std::vector<std::int64_t>> script) {
  return [script] {
    return RandomDraw([script](std::int64_t bound) -> std::int64_t {
      if (script->empty()) throw std::logic_error("the draw script ran out");
      const std::int64_t next = script->front();
      script->erase(script->begin());
      EXPECT_LT(next, bound);
      return next;
    });
  };
}

// The disk under the box files: while `failing`, every write to a box file fails, as on a full
// disk; while held, a write waits for `release` first (and then fails or goes through), so that a
// test can look at what the program shows before the write comes back.
class DiskFault {
 public:
  void fail(bool on) {
    std::lock_guard lock(state_->mutex);
    state_->failing = on;
  }
  void hold() {
    std::lock_guard lock(state_->mutex);
    state_->held = true;
  }
  void release() {
    {
      std::lock_guard lock(state_->mutex);
      state_->held = false;
    }
    state_->released.notify_all();
  }

  // A store environment on this disk.
  std::shared_ptr<tessel::Environment> environment() const {
    return std::make_shared<tessel::Environment>(tessel::Environment::Options{
        .faults = [state = state_](tessel::io::Operation operation, const std::string& path) {
          if (operation != tessel::io::Operation::Write || !path.ends_with(".tessel")) return;
          std::unique_lock lock(state->mutex);
          state->released.wait(lock, [&] { return !state->held; });
          if (state->failing) throw std::runtime_error("disk full");
        }});
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable released;
    bool failing = false;
    bool held = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Another Lirra on the same documents folder: a store on a thread and loop of its own, holding
// "optionBox" (and so its lock) from its construction until it goes.
class OtherLirra {
 public:
  explicit OtherLirra(std::string folder) {
    std::promise<void> opened;
    std::future<void> isOpen = opened.get_future();
    thread_ = std::thread([this, folder = std::move(folder), opened = std::move(opened)]() mutable {
      async::EventLoop loop;
      tessel::TesselImpl store([] {
        return std::make_shared<tessel::BackendManager>(
            tessel::BackendManager::select(std::make_shared<tessel::Environment>(tessel::Environment::Options{})));
      });
      store.init(folder);
      async::runUntil(loop, store.openBox("optionBox"));
      opened.set_value();
      leave_.get_future().wait();
      async::runUntil(loop, store.close());
    });
    isOpen.wait();
  }
  ~OtherLirra() {
    leave_.set_value();
    thread_.join();
  }
  OtherLirra(const OtherLirra&) = delete;
  OtherLirra& operator=(const OtherLirra&) = delete;

 private:
  std::promise<void> leave_;
  std::thread thread_;
};

class DrillTest : public ::testing::Test {
 protected:
  DrillTest() { restartStore(); }

  ~DrillTest() override {
    if (state) state->dispose();
    state.reset();
    closeStore();
  }

  // A store as a fresh process would have it, on the same directory and `disk`.
  void restartStore() {
    if (store) closeStore();
    store = std::make_unique<tessel::TesselImpl>(
        [environment = disk.environment()] {
          return std::make_shared<tessel::BackendManager>(tessel::BackendManager::select(environment));
        });
    store->setDocumentsDirectoryProvider([path = dir.path()] { return async::Future<std::string>::ready(path); });
  }

  void closeStore() {
    async::runUntil(loop, store->close());
    loop.runUntilIdle();
  }

  // A new controller on the current store; its store preparation is not started.
  std::shared_ptr<MyHomePageState> makeState(RandomSource random = systemRandomSource()) {
    auto fake = std::make_unique<FakePlayer>(assets);
    player = fake.get();
    // The fixture owns the fakes; the controller only borrows them.
    state = MyHomePageState::create({*store, std::move(fake), std::shared_ptr<AssetLoader>(&assets, [](AssetLoader*) {}),
                                     std::shared_ptr<DeviceServices>(&device, [](DeviceServices*) {}), std::move(random)});
    state->setRebuildRequest([this] { ++rebuilds; });
    return state;
  }

  // A controller whose store is ready, on `grade` with its import finished.
  std::shared_ptr<MyHomePageState> readyState(int grade = 0, RandomSource random = systemRandomSource()) {
    makeState(std::move(random));
    state->initState();
    EXPECT_TRUE(runUntil([this] { return state->grade != -1; }));
    state->setGrade(grade);
    settle();
    return state;
  }

  // Runs the loop until `done` holds (or a generous time-out passes), then until it is idle.
  bool runUntil(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    loop.runUntilIdle();
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      // Sleeps until work comes back from a worker, or briefly when none is on its way.
      loop.postAfter(std::chrono::milliseconds(1), [this] { loop.stop(); });
      loop.run();
      loop.runUntilIdle();
    }
    return true;
  }

  void settle() { loop.runUntilIdle(); }

  std::shared_ptr<tessel::Box> box(const std::string& name) { return store->box(name); }

  std::shared_ptr<SentenceModel> record(const std::string& boxName, std::int64_t key) {
    return box(boxName)->get(key).as<SentenceModel>();
  }

  // Puts records 0 to levels.size() - 1 straight into a box, with the given levels. The box's
  // writes reach its file in order: the future of the last one completes when all have.
  async::Future<void> putSentences(const std::string& boxName, const std::vector<int>& levels) {
    async::Future<void> last = async::Future<void>::ready();
    for (std::size_t k = 0; k < levels.size(); ++k) {
      const int n = static_cast<int>(k);
      last = box(boxName)->put(n, boxValue(std::make_shared<SentenceModel>(n, "name " + std::to_string(n), "value " + std::to_string(n),
                                                                  levels[k], "say " + std::to_string(n))));
    }
    return last;
  }

  DiskFault disk;
  tessel::io::TestDirectory dir;
  async::EventLoop loop;
  std::unique_ptr<tessel::TesselImpl> store;
  MemoryAssets assets;
  RecordingDevice device;
  FakePlayer* player = nullptr;
  std::shared_ptr<MyHomePageState> state;
  int rebuilds = 0;
};

}  // namespace lirra::testing

// The sentence import on the real store: 1000 generated sentence files imported by the drill
// controller's own loadAssets into an empty store in a temporary folder, then, as on the next
// start, the boxes opened again and the same unchanged files imported once more (which must
// write nothing). The files are read through the engine's asset bundle on a worker thread, as
// the engine serves the application's asset loads; everything else runs on one event loop, as
// on the UI thread. No screen is attached, so the rebuild that each imported file requests costs
// nothing here: these are the import's and the store's own costs (the list screen's share shows
// in the cold start figures).

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/drill_fakes.h"
#include "app/drill_platform.h"
#include "app/my_home_page_state.h"
#include "async/event_loop.h"
#include "async/future.h"
#include "async/run_until.h"
#include "async/offload.h"
#include "host/linux/bench/figures.h"
#include "host/linux/bench/sentence_bundle.h"
#include "plume/core/asset_bundle.h"
#include "store/backend/vm/backend_manager.h"
#include "store/tessel_impl.h"

namespace lirra::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSentences = 1000;
constexpr int kRounds = 5;

class BundleAssets final : public AssetLoader {
 public:
  explicit BundleAssets(fs::path root) : bundle_(std::move(root)) {}
  async::Future<std::string> load(std::string path) override {
    return async::offload([this, path = std::move(path)] { return bundle_.readText(path); });
  }

 private:
  plume::AssetBundle bundle_;
};

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Round {
  double importMs = 0;      // loadAssets, from the first file to its return
  double persistedMs = 0;   // until every write reached the box file and the boxes closed
  double openMs = 0;        // the next start's databaseInit: the three boxes read back
  double reimportMs = 0;    // the unchanged import on that start
  std::uintmax_t reimportBytes = 0;  // what it added to the box file
};

// One process's worth of the drill on the store in `documents`: prepare the store, import grade
// 0, close everything.
async::Future<void> session(fs::path bundle, fs::path documents, double& openMs, double& importMs,
                            double& persistedMs) {
  tessel::TesselImpl store([] { return std::make_shared<tessel::BackendManager>(tessel::BackendManager::select()); });
  store.setDocumentsDirectoryProvider([documents] { return async::Future<std::string>::ready(documents.string()); });
  // The import touches neither the player nor the device services; the controller is made with
  // stand-ins that answer at once.
  const testing::MemoryAssets noClips;
  auto state = MyHomePageState::create({store, std::make_unique<testing::FakePlayer>(noClips),
                                        std::make_shared<BundleAssets>(bundle), std::make_shared<testing::RecordingDevice>()});
  auto start = Clock::now();
  co_await state->databaseInit();
  openMs = millisecondsSince(start);
  // What setGrade(0) sets before it starts the import; the import is awaited here instead.
  state->boxName = "listBox";
  state->assetFolder = "pub";
  state->grade = 0;
  start = Clock::now();
  co_await state->loadAssets();
  importMs = millisecondsSince(start);
  if (state->importProgress != kSentences - 1) throw std::runtime_error("the import stopped early");
  state->dispose();
  co_await store.close();
  persistedMs = millisecondsSince(start);
}

Round round(const fs::path& bundle, const fs::path& documents) {
  async::EventLoop loop;
  Round figures;
  double ignoredOpen = 0;
  async::runUntil(loop, session(bundle, documents, ignoredOpen, figures.importMs, figures.persistedMs));
  const fs::path box = documents / "listbox.tessel";
  const std::uintmax_t before = fs::file_size(box);
  double ignoredPersisted = 0;
  async::runUntil(loop, session(bundle, documents, figures.openMs, figures.reimportMs, ignoredPersisted));
  figures.reimportBytes = fs::file_size(box) - before;
  loop.runUntilIdle();
  return figures;
}

void run() {
  const SentenceBundle bundle(executableDirectory(), kSentences);
  std::vector<double> imports, persisted, opens, reimports;
  std::uintmax_t reimportBytes = 0;
  std::uintmax_t boxBytes = 0;
  for (int i = 0; i < kRounds; ++i) {
    const fs::path documents = bundle.makeFolder("documents");
    const Round figures = round(bundle.bundle(), documents);
    imports.push_back(figures.importMs);
    persisted.push_back(figures.persistedMs);
    opens.push_back(figures.openMs);
    reimports.push_back(figures.reimportMs);
    reimportBytes += figures.reimportBytes;
    boxBytes = fs::file_size(documents / "listbox.tessel");
  }
  std::printf("sentence import, %d files, real store in a temporary folder\n", kSentences);
  printFigure("empty store: import (records in memory, writes queued)", imports, "ms");
  printFigure("empty store: until every record is in the box file", persisted, "ms");
  printFigure("next start: opening the three boxes (1000 records)", opens, "ms");
  printFigure("next start: unchanged re-import", reimports, "ms");
  std::printf("  %-58s %8ju bytes over %d rounds (box file %ju bytes)\n", "written by the unchanged re-imports",
              reimportBytes, kRounds, boxBytes);
  printMachineLoad();
}

}  // namespace
}  // namespace lirra::bench

int main() {
  try {
    lirra::bench::run();
  } catch (const std::exception& error) {
    std::printf("sentence import: %s\n", error.what());
  }
  return 0;
}

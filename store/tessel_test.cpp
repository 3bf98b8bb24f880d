#include "store/tessel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "async/event_loop.h"
#include "async/future.h"

namespace tessel {
namespace {

// Runs the loop until `future` completes (file operations finish on worker threads), with a
// generous time-out.
template <class T>
decltype(auto) waitFor(async::EventLoop& loop, const async::Future<T>& future) {
  if (!future.isReady()) {
    future.subscribe(loop.ref(), [&loop](const async::Future<T>&) { loop.stop(); });
    const auto timer = loop.postAfter(std::chrono::minutes(2), [&loop] { loop.stop(); });
    loop.run();
    loop.cancelTimer(timer);
  }
  EXPECT_TRUE(future.isReady()) << "timed out";
  return future.get();
}

// The global store goes through one life here, in order: it exists before `init`, refuses to
// open boxes then, and after `init` keeps boxes in files that outlive a close.
TEST(Tessel, GlobalStoreKeepsBoxesInFilesOfItsDirectory) {
  async::EventLoop loop;
  TesselImpl& store = Tessel();
  EXPECT_EQ(&store, &Tessel());
  EXPECT_NE(store.findAdapterForTypeId(18), nullptr);

  try {
    waitFor(loop, store.openBox("optionBox"));
    ADD_FAILURE() << "opened without a directory";
  } catch (const TesselError& e) {
    EXPECT_STREQ(e.what(), "TesselError: You need to initialize Tessel or provide a path to store the box.");
  }

  const auto dir = std::filesystem::temp_directory_path() /
                   ("lirra_tessel_test_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(dir);
  store.init(dir.string());

  auto box = waitFor(loop, store.openBox("optionBox"));
  waitFor(loop, box->putAll({{"grade", 1}, {"name", "ü"}}));
  waitFor(loop, box->delete_("name"));
  waitFor(loop, store.close());
  EXPECT_FALSE(store.isBoxOpen("optionbox"));
  EXPECT_TRUE(std::filesystem::exists(dir / "optionbox.tessel"));

  auto reopened = waitFor(loop, store.openBox("OPTIONBOX"));
  EXPECT_EQ(reopened->get("grade"), Value(1));
  EXPECT_EQ(reopened->get("name", "gone"), Value("gone"));
  EXPECT_EQ(reopened->length(), 1u);
  waitFor(loop, store.close());

  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace
}  // namespace tessel

// The store on real box files, through its public operations: what a box holds in memory must be
// what a later open of its file finds, whatever was refused or failed on the way.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "async/event_loop.h"
#include "async/future.h"
#include "async/run_until.h"
#include "store/backend/vm/backend_manager.h"
#include "store/io/test_directory.h"
#include "store/tessel.h"

namespace tessel {

// Readable values in test failure messages.
inline void PrintTo(const Value& value, std::ostream* out) { *out << value.toString(); }

namespace {

class BoxFileTest : public ::testing::Test {
 protected:
  BoxFileTest() : store([] { return std::make_shared<BackendManager>(BackendManager::select()); }) {
    store.init(dir.path());
  }

  std::shared_ptr<Box> open(const std::string& name) { return async::runUntil(loop, store.openBox(name)); }

  // Waits for every operation started so far, then for the box to close.
  void closeAll() { async::runUntil(loop, store.close()); }

  async::EventLoop loop;
  io::TestDirectory dir;
  TesselImpl store;
};

TEST_F(BoxFileTest, ACompactionRequestedBehindAFailingWriteKeepsTheKeysLastWrittenValue) {
  auto box = open("box");
  for (auto [key, value] : {std::pair<Key, Value>{"k", "old"}, {"x", 1}, {"x", 2}}) {
    async::runUntil(loop, box->put(key, value));
  }
  // Not UTF-8: the backend cannot write this frame.
  const async::Future<void> failing = box->put("k", std::string("\xff\xfe"));
  const async::Future<void> compacted = box->compact();
  EXPECT_THROW(async::runUntil(loop, failing), std::exception);
  async::runUntil(loop, compacted);
  EXPECT_EQ(box->get("k"), Value("old"));
  closeAll();

  box = open("box");
  EXPECT_EQ(box->get("k"), Value("old"));
  EXPECT_EQ(box->get("x"), Value(2));
  // The next compaction copies from the offsets the first one gave.
  async::runUntil(loop, box->put("x", 3));
  async::runUntil(loop, box->compact());
  closeAll();
  box = open("box");
  EXPECT_EQ(box->get("k"), Value("old"));
  EXPECT_EQ(box->get("x"), Value(3));
  closeAll();
}

}  // namespace
}  // namespace tessel

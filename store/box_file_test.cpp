// The store on real box files, through its public operations: what a box holds in memory must be
// what a later open of its file finds, whatever was refused or failed on the way.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <ostream>
#include <string>
#include <vector>

#include "async/event_loop.h"
#include "async/future.h"
#include "async/run_until.h"
#include "store/backend/vm/backend_manager.h"
#include "store/io/file.h"
#include "store/io/test_directory.h"
#include "store/object/tessel_list_impl.h"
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

// Batches requested while the box's write waits its turn go to the file together, in one write;
// they still complete one by one in request order, and when that write fails every batch in it
// fails and is taken back, newest changes included.
TEST_F(BoxFileTest, BatchesRequestedTogetherShareOneWriteAndFailTogether) {
  std::atomic<int> writes{0};
  std::atomic<bool> failing{false};
  auto environment = std::make_shared<Environment>(Environment::Options{
      .faults = [&](io::Operation op, const std::string&) {
        if (op != io::Operation::Write) return;
        ++writes;
        if (failing) throw std::runtime_error("disk full");
      }});
  TesselImpl store([environment] { return std::make_shared<BackendManager>(BackendManager::select(environment)); });
  store.init(dir.path());
  auto box = async::runUntil(loop, store.openBox("box"));
  async::runUntil(loop, box->putAll({{"a", 1}, {"b", 1}}));
  writes = 0;
  const auto requestInOrder = [this](std::vector<async::Future<void>> batches, std::vector<std::string>* outcomes) {
    for (const async::Future<void>& batch : batches) {
      batch.subscribe(loop.ref(), [outcomes](const async::Future<void>& done) {
        outcomes->push_back(done.hasError() ? "failed" : "written");
      });
    }
    try {
      async::runUntil(loop, batches.back());
    } catch (const std::runtime_error&) {
      // Told by the outcomes.
    }
    loop.runUntilIdle();
  };

  std::vector<std::string> outcomes;
  requestInOrder({box->put("a", 2), box->putAll({{"c", 1}, {"a", 3}}), box->delete_("b")}, &outcomes);
  EXPECT_EQ(outcomes, (std::vector<std::string>{"written", "written", "written"}));
  EXPECT_EQ(writes, 1);

  failing = true;
  outcomes.clear();
  requestInOrder({box->put("a", 4), box->delete_("c"), box->put("c", 2), box->put("d", 1)}, &outcomes);
  EXPECT_EQ(outcomes, (std::vector<std::string>{"failed", "failed", "failed", "failed"}));
  EXPECT_EQ(writes, 2);
  failing = false;
  EXPECT_EQ(box->get("a"), Value(3));
  EXPECT_EQ(box->get("b", "absent"), Value("absent"));
  EXPECT_EQ(box->get("c"), Value(1));
  EXPECT_EQ(box->get("d", "absent"), Value("absent"));

  async::runUntil(loop, box->put("e", 1));
  async::runUntil(loop, store.close());
  box = open("box");
  EXPECT_EQ(box->length(), 3u);
  EXPECT_EQ(box->get("a"), Value(3));
  EXPECT_EQ(box->get("c"), Value(1));
  EXPECT_EQ(box->get("e"), Value(1));
  closeAll();
}

// The store keeps what each open cut off a damaged box file, for the program to tell the learner:
// the box file, its length before, where it was cut and the copy of the cut bytes. An open that
// found no damage adds nothing, and the record stays after the box closes.
TEST_F(BoxFileTest, AnOpenThatCutsADamagedTailIsKeptAsARecovery) {
  std::vector<std::string> errors;
  auto environment = std::make_shared<Environment>(Environment::Options{
      .errors = [&errors](std::string_view line) { errors.emplace_back(line); },
      .clock = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1797596730)); }});
  TesselImpl store([environment] { return std::make_shared<BackendManager>(BackendManager::select(environment)); });
  store.init(dir.path());
  auto box = async::runUntil(loop, store.openBox("Marks"));
  async::runUntil(loop, box->put(1, "one"));
  async::runUntil(loop, box->put(2, "two"));
  async::runUntil(loop, box->put(3, "three"));
  async::runUntil(loop, store.close());
  const std::string path = dir.file("marks.tessel");
  Bytes bytes = io::readWholeFile(path);
  // A byte of the second frame (21 bytes each for "one" and "two").
  bytes[28] ^= 0xFF;
  {
    io::File f = io::File::open(path, io::File::Mode::WriteTruncate);
    f.writeAll(bytes.data(), bytes.size());
    f.close();
  }
  async::runUntil(loop, store.openBox("other"));
  EXPECT_TRUE(store.recoveries().empty());
  box = async::runUntil(loop, store.openBox("marks"));
  ASSERT_EQ(store.recoveries().size(), 1u);
  const Recovery& recovery = store.recoveries()[0];
  EXPECT_EQ(recovery.boxPath, path);
  EXPECT_EQ(recovery.lengthBefore, static_cast<std::int64_t>(bytes.size()));
  EXPECT_EQ(box->get(1), Value("one"));
  EXPECT_EQ(box->get(2, "gone"), Value("gone"));
  EXPECT_EQ(recovery.cutAt, static_cast<std::int64_t>(io::readWholeFile(path).size()));
  EXPECT_EQ(recovery.keptCopy, path + ".damaged-20261218T122530Z");
  EXPECT_EQ(io::readWholeFile(recovery.keptCopy), Bytes(bytes.begin() + recovery.cutAt, bytes.end()));
  EXPECT_EQ(errors.size(), 3u);
  async::runUntil(loop, store.close());
  EXPECT_EQ(store.recoveries().size(), 1u);
}

// A second opener of a box that another store holds, while the holder has a compaction file
// beside the box file (as it has while compacting), fails at the lock and touches nothing.
TEST_F(BoxFileTest, ASecondOpenerLeavesTheHoldersCompactionFileAlone) {
  auto box = open("box");
  async::runUntil(loop, box->put("k", 1));
  const Bytes compacting = {1, 2, 3};
  {
    io::File f = io::File::open(dir.file("box.tesselc"), io::File::Mode::WriteTruncate);
    f.writeAll(compacting.data(), compacting.size());
    f.close();
  }
  TesselImpl second([] { return std::make_shared<BackendManager>(BackendManager::select()); });
  second.init(dir.path());
  EXPECT_THROW(async::runUntil(loop, second.openBox("box")), std::system_error);
  EXPECT_EQ(io::readWholeFile(dir.file("box.tesselc")), compacting);
  EXPECT_TRUE(io::exists(dir.file("box.lock"))) << "the holder's lock file stays";
  async::runUntil(loop, box->put("k", 2));
  closeAll();
}

// A scanner, the indexer or a sync client may open the box file for a moment, without sharing its
// deletion (on Windows that refuses the compaction's rename): the compaction waits it out, and the
// box reopens with what it held.
TEST_F(BoxFileTest, ACompactionWaitsOutAnotherProgramReadingTheBoxFile) {
  auto box = open("box");
  for (int i = 0; i < 10; ++i) async::runUntil(loop, box->put("k", i));
  const std::size_t written = io::readWholeFile(dir.file("box.tessel")).size();
  std::atomic<bool> holding{false};
  std::thread scanner([&] {
    io::File held = io::File::open(dir.file("box.tessel"), io::File::Mode::Read);
    holding = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    held.close();
  });
  while (!holding) std::this_thread::yield();
  EXPECT_NO_THROW(async::runUntil(loop, box->compact()));
  scanner.join();
  EXPECT_EQ(io::readWholeFile(dir.file("box.tessel")).size(), written / 10) << "one frame of ten left";
  closeAll();
  TesselImpl again([] { return std::make_shared<BackendManager>(BackendManager::select()); });
  again.init(dir.path());
  auto reopened = async::runUntil(loop, again.openBox("box"));
  EXPECT_EQ(reopened->get("k"), Value(9));
  async::runUntil(loop, again.close());
}

// A list holding a list holding ... `levels` lists in all, the innermost empty.
Value nestedLists(int levels) {
  Value value = Value::list({});
  for (int i = 1; i < levels; ++i) {
    std::vector<Value> one;
    one.push_back(std::move(value));
    value = Value::list(std::move(one));
  }
  return value;
}

// Each value at the edge of what a box file can hold is either refused by `put` before memory
// changes, or stored so that the box opens again with it, and with everything else it holds.
TEST_F(BoxFileTest, WhatAPutAcceptsReopensAndWhatItCannotStoreIsRefusedAtOnce) {
  struct Case {
    const char* name;
    Key key;
    Value value;
    bool refused;
  };
  const std::string notUtf8 = "\xc3\x28";
  const auto listOfBox = [this](std::string name) {
    return Value(std::shared_ptr<TesselList>(std::make_shared<TesselListImpl>(store, std::move(name), std::vector<Key>{1, "a"})));
  };
  const Case cases[] = {
      {"lists nested as deep as a reader reads", "deepest", nestedLists(512), false},
      {"lists nested one level deeper", "too deep", nestedLists(513), true},
      {"lists nested far deeper than any stack", "far too deep", nestedLists(100000), true},
      {"a map whose value nests one level too deep", "deep map", Value::map({{"a", nestedLists(512)}}), true},
      {"the longest key", std::string(255, 'k'), 1, false},
      {"a key one byte longer", std::string(256, 'k'), 1, true},
      {"a key that is not UTF-8", notUtf8, 1, true},
      {"a value that is not UTF-8", "text", notUtf8, true},
      {"a list of strings with one that is not UTF-8", "strings", Value::stringList({"a", notUtf8}), true},
      {"a list of the longest box name", "long list", listOfBox(std::string(255, 'b')), false},
      {"a list of a box name one character longer", "longer list", listOfBox(std::string(256, 'b')), true},
  };
  auto box = open("box");
  async::runUntil(loop, box->put("other", "kept"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const async::Future<void> put = box->put(c.key, c.value);
    if (c.refused) {
      EXPECT_TRUE(put.hasError()) << "refused at once";
      EXPECT_EQ(box->get(c.key, "absent"), Value("absent")) << "memory unchanged";
    } else {
      EXPECT_NO_THROW(async::runUntil(loop, put));
    }
  }
  closeAll();

  box = open("box");
  EXPECT_EQ(box->get("other"), Value("kept"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.refused) {
      EXPECT_EQ(box->get(c.key, "absent"), Value("absent"));
    } else {
      EXPECT_EQ(box->get(c.key), c.value);
    }
  }
  closeAll();
}

TEST_F(BoxFileTest, AValueNestedTooDeepIsRefusedWithAnArgumentError) {
  auto box = open("box");
  const async::Future<void> put = box->put("deep", nestedLists(600));
  EXPECT_THROW(async::runUntil(loop, put), ArgumentError);
  async::runUntil(loop, box->put("next", 1));
  closeAll();
  box = open("box");
  EXPECT_EQ(box->get("next"), Value(1));
  closeAll();
}

}  // namespace
}  // namespace tessel

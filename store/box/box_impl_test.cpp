/*
 * Runs boxes on an in-memory disk and compares two views of them: what the box answers, and what
 * the disk's log and counters recorded. A write changes the box at once and hands back a future;
 * `settle` and `failureOf` bring that future to its outcome. Checks placed before those calls
 * therefore see a pending write, and checks after them its final result, so the order of lines
 * within a test matters.
 */
#include "store/box/box_impl.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/errors.h"
#include "store/testing/store_fixture.h"

namespace tessel {
namespace {

using BoxTest = testing::StoreFixture;

constexpr const char* kClosed = "TesselError: Box has already been closed.";

TEST_F(BoxTest, WritesAreVisibleAtOnceAndReachTheDiskLater) {
  auto box = open("sentences");
  auto written = box->put(7, "seven");
  EXPECT_EQ(box->get(7), Value("seven"));
  EXPECT_EQ(box->length(), 1u);
  EXPECT_TRUE(disk->log("sentences").empty());
  settle(written);
  auto log = disk->log("sentences");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].key, Key(7));
  EXPECT_EQ(log[0].value, Value("seven"));

  settle(box->putAll({{1, "one"}, {"k", 2.5}, {1, "uno"}}));
  EXPECT_EQ(box->get(1), Value("uno"));
  EXPECT_EQ(box->get("k"), Value(2.5));
  // One frame from the first write plus three from the batch: the repeated key 1 keeps both of its
  // frames in the log, though only the later one is readable.
  EXPECT_EQ(disk->log("sentences").size(), 4u);

  settle(box->deleteAll({7, 1, 99}));
  EXPECT_EQ(box->length(), 1u);
  EXPECT_EQ(box->get(7, "gone"), Value("gone"));
  // Keys 7 and 1 each add a deletion frame, taking the log from 4 to 6; the absent key 99 adds
  // none.
  EXPECT_EQ(disk->log("sentences").size(), 6u);
}

TEST_F(BoxTest, NullValuesAndDefaults) {
  auto box = open("values");
  settle(box->putAll({{"null", Value()}, {"zero", 0}, {"empty", ""}}));
  struct Case {
    Key key;
    Value defaultValue;
    Value expected;
  } cases[] = {
      {"null", "fallback", Value()},  // stored null is a value, not a miss
      {"zero", "fallback", 0},
      {"empty", "fallback", ""},
      {"absent", "fallback", "fallback"},
      {"absent", Value(), Value()},
      {4294967296LL, 1, 1},  // a key that can never be stored just misses
  };
  for (const Case& c : cases) EXPECT_EQ(box->get(c.key, c.defaultValue), c.expected) << c.key.toString();
  // With no default given a miss reads as null, the same answer as for the null stored above; a
  // non-null default is what tells the two apart.
  EXPECT_EQ(box->get("absent"), Value());
}

TEST_F(BoxTest, FailedWriteTakesItsValueBackOut) {
  auto box = open("box");
  settle(box->put("kept", "before"));  // write 1
  disk->failWrite(2, std::make_exception_ptr(std::runtime_error("disk full")));

  // The batch covers both ways back: `kept` replaced a frame, which has to return, while `fresh`
  // had none before and has to disappear.
  auto failing = box->putAll({{"kept", "after"}, {"fresh", "new"}});  // write 2
  auto later = box->put("other", 1);                                 // write 3, requested before the failure
  EXPECT_EQ(box->get("kept"), Value("after"));
  EXPECT_EQ(failureOf(failing), "disk full");
  settle(later);

  EXPECT_EQ(box->get("kept"), Value("before"));
  EXPECT_EQ(box->get("fresh", "default"), Value("default"));
  EXPECT_EQ(box->get("other"), Value(1));
  EXPECT_EQ(box->length(), 2u);
  // Neither batch may linger: the failed one was cancelled and the later one committed.
  EXPECT_EQ(box->keystore().pendingTransactions(), 0u);
}

TEST_F(BoxTest, UnstorableKeysAreRefusedBeforeAnythingChanges) {
  auto box = open("box");
  for (Key bad : {Key(-1), Key(4294967296LL), Key(std::string(256, 'x'))}) {
    // The valid key 1 comes first, so a length of 0 shows that a bad key later in the batch keeps
    // the good entries out as well.
    auto refused = box->putAll({{1, "fine"}, {bad, "bad"}});
    ASSERT_TRUE(refused.hasError());
    EXPECT_THROW(refused.get(), ArgumentError);
    EXPECT_EQ(box->length(), 0u);
  }
  // These two keys sit exactly on the limits that the refused ones exceed by one: 255 bytes for a
  // string, 4294967295 for an integer.
  settle(box->put(std::string(255, 'x'), "longest"));
  settle(box->put(4294967295LL, "largest"));
  EXPECT_EQ(box->length(), 2u);
  // Just the two accepted puts are counted, so no refused batch got as far as the disk.
  EXPECT_EQ(disk->counts("box").writes, 2u);
}

TEST_F(BoxTest, DeletingOnlyAbsentKeysTouchesNoDisk) {
  auto box = open("box");
  settle(box->put(1, "x"));
  auto done = box->deleteAll({2, 3});
  // Ready without settling, because there is no write to wait for.
  EXPECT_TRUE(done.isReady());
  settle(box->delete_("absent"));
  EXPECT_EQ(disk->counts("box").writes, 1u);
}

TEST_F(BoxTest, ClosedBoxRefusesEverything) {
  auto box = open("box");
  settle(box->put(1, "x"));
  // Left unsettled on purpose, so that it is still in flight when the box closes.
  auto writtenBeforeClose = box->put(2, "y");
  auto closed = box->close();
  // The box counts as closed from the call itself, before the returned future is settled.
  EXPECT_FALSE(box->isOpen());
  EXPECT_FALSE(store.isBoxOpen("box"));
  settle(closed);
  settle(writtenBeforeClose);
  EXPECT_EQ(disk->log("box").size(), 2u) << "a write requested before close must still be stored";
  EXPECT_EQ(disk->counts("box").closes, 1u);

  // Reads throw on a closed box while writes carry the same error in their future, so this helper
  // collects the first kind and `failureOf` the second.
  auto message = [](auto&& call) {
    try {
      call();
    } catch (const TesselError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([&] { box->get(1); }), kClosed);
  EXPECT_EQ(message([&] { box->length(); }), kClosed);
  for (auto future : {box->put(3, "z"), box->putAll({{4, "w"}}), box->delete_(1), box->deleteAll({1}), box->compact()}) {
    EXPECT_EQ(failureOf(future), kClosed);
  }
  EXPECT_EQ(disk->log("box").size(), 2u);

  auto again = box->close();
  EXPECT_TRUE(again.isReady()) << "a second close completes at once";
  EXPECT_EQ(disk->counts("box").closes, 1u);
}

// The compaction test after each write: more than 60 dead frames, and more than 0.15 of them per
// key, both strict.
TEST_F(BoxTest, CompactionStartsAtTheThresholds) {
  // 61 / 406 is about 0.1502 and passes, 61 / 407 is about 0.1499 and does not. Exactly 60 dead
  // frames are too few whatever the number of keys, even with none left.
  struct Case {
    std::size_t keys;
    std::size_t deleted;
    bool compacts;
  } cases[] = {
      {406, 61, true}, {407, 61, false}, {10, 60, false}, {1000, 60, false}, {0, 61, true}, {0, 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.keys) + " keys, " + std::to_string(c.deleted) + " deleted");
    const std::string name = "box" + std::to_string(c.keys) + "_" + std::to_string(c.deleted);
    auto box = open(name);
    std::vector<std::pair<Key, Value>> entries;
    if (c.keys > 0) {
      for (std::size_t k = 0; k < c.keys; ++k) entries.emplace_back(k, "v");
      settle(box->putAll(entries));
      // All but the last dead frame, as repeated writes of key 0 within one batch.
      settle(box->putAll(std::vector<std::pair<Key, Value>>(c.deleted - 1, {0, "again"})));
      // Each repeat kills the frame before it, beginning with the one from the initial batch, so
      // for 61 the 60 repeats leave 60 dead frames, one short of the limit.
      EXPECT_EQ(box->keystore().deletedEntries(), c.deleted - 1);
      EXPECT_EQ(disk->counts(name).compactions, 0u);
      settle(box->put(0, "last"));
    } else {
      // To end with no keys, the box stores `deleted` keys and removes them all. Each removal
      // counts the frame it took out as dead; the deletion frame itself is not counted.
      for (std::size_t k = 0; k < c.deleted; ++k) entries.emplace_back(k, "v");
      settle(box->putAll(entries));
      std::vector<Key> keys;
      for (std::size_t k = 0; k < c.deleted; ++k) keys.emplace_back(k);
      settle(box->deleteAll(keys));
    }
    EXPECT_EQ(disk->counts(name).compactions, c.compacts ? 1u : 0u);
    EXPECT_EQ(box->keystore().deletedEntries(), c.compacts ? 0u : c.deleted);
    if (c.compacts) {
      EXPECT_EQ(disk->log(name).size(), c.keys) << "the compacted log holds the current frames";
    }
  }
}

// A write's outcome is its own batch's: the compaction its commit starts runs on its own.
TEST_F(BoxTest, AFailedCompactionFailsNoWrite) {
  auto box = open("box");
  std::vector<std::pair<Key, Value>> entries(61, {0, "v"});
  settle(box->put(0, "first"));
  disk->failNextCompaction("box", std::make_exception_ptr(std::runtime_error("compaction failed")));
  // These 61 writes leave 61 dead frames for a single key, so committing them starts the
  // compaction that was told to fail.
  EXPECT_EQ(failureOf(box->putAll(entries)), "");
  EXPECT_EQ(box->get(0), Value("v"));
  // The count is unchanged because the failed compaction cleared nothing.
  EXPECT_EQ(box->keystore().deletedEntries(), 61u);
  EXPECT_EQ(box->keystore().pendingTransactions(), 0u);
  // The failure applied to one compaction, so this one succeeds and keeps the single current frame
  // of key 0.
  settle(box->compact());
  EXPECT_EQ(box->keystore().deletedEntries(), 0u);
  EXPECT_EQ(disk->log("box").size(), 1u);
}

TEST_F(BoxTest, AWriteInFlightWhenTheBoxClosesSucceedsAndStartsNoCompaction) {
  auto box = open("box");
  // The first entry replaces nothing, so 62 writes of one key give 61 dead frames, enough to start
  // a compaction if the box were still open.
  std::vector<std::pair<Key, Value>> entries(62, {0, "v"});
  auto write = box->putAll(entries);
  auto closed = box->close();
  EXPECT_EQ(failureOf(write), "");
  settle(closed);
  EXPECT_EQ(disk->counts("box").compactions, 0u);
  EXPECT_EQ(disk->log("box").size(), 62u) << "its frames were written";
}

}  // namespace
}  // namespace tessel

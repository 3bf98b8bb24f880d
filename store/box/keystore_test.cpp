/*
 * Drives a Keystore purely in memory and checks what its callers can observe: lookups, key order,
 * the count of dead frames, pending batches and published events. Each test builds its own
 * keystores and feeds them frames from two small helpers. Values are read back either through the
 * hash lookup or through the ordered listing, so a change missing from one of the two structures
 * shows up. The batch tests settle batches oldest first, as the keystore requires. Only the event
 * test needs an event loop, because changes are delivered when the loop runs.
 */
#include "store/box/keystore.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "async/event_loop.h"

namespace tessel {
namespace {

FramePtr put(Key key, Value value) { return std::make_shared<Frame>(std::move(key), std::move(value)); }
FramePtr del(Key key) { return std::make_shared<Frame>(Frame::makeDeleted(std::move(key))); }

// The string value stored under `key`, or nothing.
std::optional<std::string> valueOf(const Keystore& keystore, const Key& key) {
  // Reads through the hash lookup, never the key order. The value is taken as a string, so callers
  // use this only on keys holding strings.
  const FramePtr* frame = keystore.get(key);
  if (frame == nullptr) return std::nullopt;
  return (*frame)->value.asString();
}

TEST(Keystore, InsertReplacesRemovesAndCountsDeadFrames) {
  Keystore keystore;
  EXPECT_EQ(keystore.insert(put("k", "f0")), nullptr);
  EXPECT_EQ(keystore.deletedEntries(), 0u);

  FramePtr old = keystore.insert(put("k", "f1"));
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->value, Value("f0"));
  EXPECT_EQ(keystore.length(), 1u);
  EXPECT_EQ(keystore.deletedEntries(), 1u);

  // Removing an absent key displaces no frame, so the count stays at the 1 that replacing f0 gave.
  EXPECT_EQ(keystore.insert(del("absent")), nullptr);
  EXPECT_EQ(keystore.deletedEntries(), 1u);
  EXPECT_EQ(keystore.length(), 1u);

  // This displaces f1, so the count becomes 2, for f0 and f1; the deletion frame itself adds
  // nothing.
  ASSERT_NE(keystore.insert(del("k")), nullptr);
  EXPECT_EQ(keystore.length(), 0u);
  EXPECT_EQ(keystore.deletedEntries(), 2u);
  EXPECT_EQ(keystore.get("k"), nullptr);

  keystore.resetDeletedEntries();
  EXPECT_EQ(keystore.deletedEntries(), 0u);
}

TEST(Keystore, FramesComeInKeyOrderIntegersFirst) {
  Keystore keystore;
  // The insertion order differs from the expected one, and "B" sorts before "a" because the
  // capital has the smaller character code.
  for (Key key : {Key(2), Key("a"), Key(1), Key("B")}) keystore.insert(put(key, key.toString()));
  std::vector<Key> order;
  for (const FramePtr& frame : keystore.frames()) order.push_back(frame->key);
  EXPECT_EQ(order, (std::vector<Key>{1, 2, "B", "a"}));
}

// Swapping the arguments reverses the order without negating the result, which would overflow for
// the smallest int.
int reverseOrder(const Key& a, const Key& b) noexcept { return defaultKeyComparator(b, a); }

// The default order, unless told to fail: then a comparison throws, as one of a key kind it
// cannot compare does.
bool gComparisonsFail = false;
int failingOrder(const Key& a, const Key& b) {
  if (gComparisonsFail) throw std::bad_alloc();
  return defaultKeyComparator(a, b);
}

TEST(Keystore, AKeyOrderWhoseRebuildFailedIsRebuiltWhenNextAskedFor) {
  Keystore keystore(failingOrder);
  for (Key key : {Key("c"), Key("a"), Key("b")}) keystore.insert(put(key, "v"));
  // Asking for the frames builds the order once, so the insert of "d" below makes an existing
  // order stale.
  ASSERT_EQ(keystore.frames().size(), 3u);
  keystore.insert(put("d", "v"));
  gComparisonsFail = true;
  // The failed rebuild must leave the order marked stale; otherwise the next call would answer
  // from an index lacking "d" or only partly built.
  EXPECT_THROW(keystore.frames(), std::bad_alloc);
  gComparisonsFail = false;
  std::vector<std::string> order;
  for (const FramePtr& frame : keystore.frames()) order.push_back(frame->key.toString());
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "d"}));
}

// Key and value of every frame in index order.
std::vector<std::string> contentOf(const Keystore& keystore) {
  std::vector<std::string> out;
  for (const FramePtr& frame : keystore.frames()) out.push_back(frame->key.toString() + "=" + frame->value.asString());
  return out;
}

// Loading a box file in one go gives exactly what inserting frame by frame gives: the same
// frames in the same order, the same dead-frame count, with integer and string keys, deletions,
// repeats and a comparator of the box's own. The loaded keystore then takes writes as usual.
TEST(Keystore, LoadingMatchesInsertingFrameByFrame) {
  // The fixed seed yields the same 3000 frames on every run.
  std::mt19937 rng(42);
  std::vector<FramePtr> file;
  for (int i = 0; i < 3000; ++i) {
    const int n = static_cast<int>(rng() % 500);
    // Multiples of 3 become string keys and the rest integers: 3 gives "s3", 1 gives 919, 2 gives
    // 838. Different n give different keys, so 3000 frames over at most 500 keys bring many
    // repeats.
    Key key = n % 3 == 0 ? Key("s" + std::to_string(n)) : Key(n * 7919 % 1000);
    file.push_back(rng() % 4 == 0 ? del(std::move(key)) : put(std::move(key), std::to_string(i)));
  }
  for (KeyComparator comparator : {defaultKeyComparator, reverseOrder}) {
    Keystore inserted(comparator);
    Keystore loaded(comparator);
    // The load starts on an index that already holds a key, one the generated frames cannot touch
    // since their string keys are "s" and digits.
    loaded.insert(put("before the load", "1"), false);
    inserted.insert(put("before the load", "1"), false);
    for (const FramePtr& frame : file) {
      inserted.insert(frame, false);
      loaded.load(frame);
    }
    EXPECT_EQ(contentOf(loaded), contentOf(inserted));
    EXPECT_EQ(loaded.length(), inserted.length());
    EXPECT_EQ(loaded.deletedEntries(), inserted.deletedEntries());

    // 5000 lies outside the generated integer keys, which stay below 1000, so this batch adds one
    // key and removes another. The order read above is stale again and must be rebuilt for the
    // last comparison.
    ASSERT_TRUE(loaded.beginTransaction({put(5000, "new"), del("before the load")}));
    loaded.commitTransaction();
    inserted.insert(put(5000, "new"));
    inserted.insert(del("before the load"));
    EXPECT_EQ(contentOf(loaded), contentOf(inserted));
  }
}

TEST(Keystore, BatchThatChangesNothingIsNotRecorded) {
  Keystore keystore;
  EXPECT_FALSE(keystore.beginTransaction({del("absent"), del(4)}));
  EXPECT_FALSE(keystore.beginTransaction(del("absent")));
  EXPECT_EQ(keystore.pendingTransactions(), 0u);
  EXPECT_TRUE(keystore.beginTransaction({put("k", "v")}));
  EXPECT_EQ(keystore.pendingTransactions(), 1u);
  keystore.commitTransaction();
  EXPECT_EQ(keystore.pendingTransactions(), 0u);
  EXPECT_EQ(valueOf(keystore, "k"), "v");
  // The queue is empty after the commit above, so both calls must throw instead of taking a batch
  // from it.
  EXPECT_THROW(keystore.commitTransaction(), std::logic_error);
  EXPECT_THROW(keystore.cancelTransaction(), std::logic_error);
}

// Two batches C and D touch key k while both are pending; their writes then succeed or fail in
// order. After each outcome the index must hold what the successful batches alone would leave.
TEST(Keystore, CancelledBatchesHandTheirPastToNewerBatches) {
  using Op = std::optional<std::string>;  // a value to store, or nothing for a deletion
  // How one batch's write ends, and what k must hold right afterwards; no value means that k is
  // absent.
  struct Outcome {
    bool ok;
    std::optional<std::string> expected;
  };
  // In the first case C replaces f0 by f1 and D replaces f1 by f2. Cancelling C leaves f2 current,
  // but D must then bring back f0 instead of f1, so cancelling D as well gives f0. An empty d
  // means there is no second batch, and its outcome is not looked at.
  struct Case {
    const char* name;
    Op initial;
    std::vector<Op> c;
    std::vector<Op> d;
    Outcome first;  // C's write
    Outcome second;  // D's write
  } cases[] = {
      {"f0,f1,f2: C fails, D fails", "f0", {"f1"}, {"f2"}, {false, "f2"}, {false, "f0"}},
      {"f0,f1,f2: C fails, D ok", "f0", {"f1"}, {"f2"}, {false, "f2"}, {true, "f2"}},
      {"f0,f1,f2: C ok, D fails", "f0", {"f1"}, {"f2"}, {true, "f2"}, {false, "f1"}},
      {"absent,f1,f2: C fails, D fails", std::nullopt, {"f1"}, {"f2"}, {false, "f2"}, {false, std::nullopt}},
      {"absent,f1,delete: C fails, D ok", std::nullopt, {"f1"}, {std::nullopt}, {false, std::nullopt},
       {true, std::nullopt}},
      {"absent,f1,delete: C fails, D fails", std::nullopt, {"f1"}, {std::nullopt}, {false, std::nullopt},
       {false, std::nullopt}},
      {"f0,f1,delete: C fails, D fails", "f0", {"f1"}, {std::nullopt}, {false, std::nullopt}, {false, "f0"}},
      {"f0,delete,f2: C fails, D fails", "f0", {std::nullopt}, {"f2"}, {false, "f2"}, {false, "f0"}},
      {"f0,delete,f2: C fails, D ok", "f0", {std::nullopt}, {"f2"}, {false, "f2"}, {true, "f2"}},
      {"f0,twice f1,f2: C fails, D fails", "f0", {"f1", "f1b"}, {"f2"}, {false, "f2"}, {false, "f0"}},
      {"absent,twice f1,f2: C fails, D fails", std::nullopt, {"f1", "f1b"}, {"f2"}, {false, "f2"},
       {false, std::nullopt}},
      {"f0,twice f1,none: C fails", "f0", {"f1", "f1b"}, {}, {false, "f0"}, {true, "f0"}},
      {"absent,f1 then delete,f2: C fails, D fails", std::nullopt, {"f1", std::nullopt}, {"f2"}, {false, "f2"},
       {false, std::nullopt}},
      {"f0,delete then f1,none: C fails", "f0", {std::nullopt, "f1"}, {}, {false, "f0"}, {true, "f0"}},
      {"absent,f1,twice f2: C ok, D fails", std::nullopt, {"f1"}, {"f2", "f2b"}, {true, "f2b"}, {false, "f1"}},
      {"absent,twice f1,twice f2: C fails, D fails", std::nullopt, {"f1", "f1b"}, {"f2", "f2b"}, {false, "f2b"},
       {false, std::nullopt}},
  };

  // A batch of one frame is given both as a list and alone (a put's way, kept without a list).
  for (const bool alone : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (alone ? ", one-frame batches alone" : ""));
      Keystore keystore;
      // A key no batch touches, to show that settling k's batches leaves the rest of the index
      // alone.
      keystore.insert(put("other", "x"), false);
      if (c.initial) keystore.insert(put("k", *c.initial), false);
      auto begin = [&keystore, alone](const std::vector<Op>& ops) {
        std::vector<FramePtr> frames;
        for (const Op& op : ops) frames.push_back(op ? put("k", *op) : del("k"));
        return alone && frames.size() == 1 ? keystore.beginTransaction(frames.front()) : keystore.beginTransaction(std::move(frames));
      };
      ASSERT_TRUE(begin(c.c));
      // An empty D is never begun. Settling it anyway would throw, as nothing would be pending
      // once C is done.
      const bool dPending = !c.d.empty() && begin(c.d);
      // C's outcome comes first because commit and cancel both act on the oldest pending batch.
      for (const Outcome* outcome : {&c.first, &c.second}) {
        if (outcome == &c.second && !dPending) break;
        if (outcome->ok) {
          keystore.commitTransaction();
        } else {
          keystore.cancelTransaction();
        }
        EXPECT_EQ(valueOf(keystore, "k"), outcome->expected);
        EXPECT_EQ(valueOf(keystore, "other"), "x");
        EXPECT_EQ(keystore.length(), outcome->expected ? 2u : 1u);
      }
      EXPECT_EQ(keystore.pendingTransactions(), 0u);
    }
  }
}

TEST(Keystore, CancelKeepsTheDeadFrameCountOfTheBatch) {
  Keystore keystore;
  keystore.insert(put(1, "a"), false);
  // Key 1 displaces a frame and key 2 is new, so the count is 1. The cancel restores "a" and drops
  // key 2, but leaves the count as it is.
  ASSERT_TRUE(keystore.beginTransaction({put(1, "b"), put(2, "c")}));
  EXPECT_EQ(keystore.deletedEntries(), 1u);
  keystore.cancelTransaction();
  EXPECT_EQ(keystore.deletedEntries(), 1u);
  EXPECT_EQ(valueOf(keystore, 1), "a");
  EXPECT_EQ(keystore.get(2), nullptr);
}

// A copy of one event that can be compared. No value stands for a removal, which differs from a
// stored null Value.
struct Recorded {
  std::string key;
  std::optional<Value> value;
  bool operator==(const Recorded&) const = default;
};

TEST(Keystore, ChangesArePublishedLaterAndTheStreamEndsOnClose) {
  // Declared before the keystore, so it is destroyed after it.
  async::EventLoop loop;
  Keystore keystore;
  keystore.insert(put("loaded", 1), false);

  std::vector<Recorded> events;
  bool done = false;
  keystore.notifier().subscribe([&](const BoxEvent& e) { events.push_back({e.key.toString(), e.value}); },
                                [&] { done = true; });

  // Neither this quiet insert nor the removal of an absent key may appear among the events checked
  // below.
  keystore.insert(put("quiet", 2), false);
  keystore.insert(del("absent"));
  ASSERT_TRUE(keystore.beginTransaction({put("loaded", 3), put("new", Value())}));
  EXPECT_TRUE(events.empty()) << "delivered inside the change";
  loop.runUntilIdle();
  EXPECT_EQ(events, (std::vector<Recorded>{{"loaded", Value(3)}, {"new", Value()}}));

  events.clear();
  // Taking the batch back is itself published: "loaded" returns to 1 and "new" is reported as
  // removed, ahead of the removal of "quiet".
  keystore.cancelTransaction();
  ASSERT_TRUE(keystore.beginTransaction({del("quiet")}));
  loop.runUntilIdle();
  EXPECT_EQ(events, (std::vector<Recorded>{{"loaded", Value(1)}, {"new", std::nullopt}, {"quiet", std::nullopt}}));

  auto closed = keystore.close();
  // Inserted after the close was requested but before the loop runs, so it must not reach the
  // subscriber, and the event count stays at 3.
  keystore.insert(put("late", 4));
  loop.runUntilIdle();
  EXPECT_TRUE(closed.isReady());
  EXPECT_TRUE(done);
  EXPECT_EQ(events.size(), 3u) << "published after close";
  // Closing again is allowed and is complete at once, without another turn of the loop.
  EXPECT_TRUE(keystore.close().isReady());
}

}  // namespace
}  // namespace tessel

// The store on real box files while chosen file operations fail: a full disk under a write whose
// cut-back fails too, a compaction whose rename is refused (a scanner holding the box file).
// Whatever failed, the box answers in memory what a later open of its file answers: every write
// that was acknowledged, and none that failed.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "async/event_loop.h"
#include "async/future.h"
#include "async/run_until.h"
#include "store/backend/vm/backend_manager.h"
#include "store/io/test_directory.h"
#include "store/tessel.h"
#include "testing/wait_until.h"

namespace tessel {

inline void PrintTo(const Value& value, std::ostream* out) { *out << value.toString(); }

namespace {

class InjectedFailure : public std::runtime_error {
 public:
  explicit InjectedFailure(const std::string& what) : std::runtime_error(what) {}
};

const char* nameOf(io::Operation op) {
  switch (op) {
    case io::Operation::Write: return "write";
    case io::Operation::Truncate: return "truncate";
    case io::Operation::Rename: return "rename";
    case io::Operation::Size: return "size";
    case io::Operation::Sync: return "sync";
    case io::Operation::Close: return "close";
    default: return "operation";
  }
}

// The environment's fault hook, scripted: an operation on a file whose path ends with the given
// ending fails on chosen occurrences, counted from when the rule was added; another can be held
// until the test lets it go.
class Faults {
 public:
  // Of the coming operations `op` on files ending with `ending`, skips `skip` and fails the next
  // `count`.
  void fail(io::Operation op, std::string ending, int skip = 0, int count = 1) {
    std::lock_guard lock(mutex_);
    rules_.push_back(Rule{op, std::move(ending), skip, count});
  }

  void clear() {
    std::lock_guard lock(mutex_);
    rules_.clear();
  }

  // The next operation `op` on a file ending with `ending` waits until `release`, then runs.
  void hold(io::Operation op, std::string ending) {
    std::lock_guard lock(mutex_);
    held_ = Rule{op, std::move(ending), 0, 1};
    holding_ = false;
    released_ = false;
  }
  // Whether the held operation has started (and waits).
  bool holding() {
    std::lock_guard lock(mutex_);
    return holding_;
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

  std::shared_ptr<Environment> environment(std::vector<std::string>* console = nullptr) {
    return std::make_shared<Environment>(Environment::Options{
        .faults = [this](io::Operation op, const std::string& path) { check(op, path); },
        .console = [console](std::string_view line) {
          if (console != nullptr) console->emplace_back(line);
        }});
  }

 private:
  struct Rule {
    io::Operation op;
    std::string ending;
    int skip;
    int count;
    bool matches(io::Operation o, const std::string& path) const { return o == op && path.ends_with(ending); }
  };

  void check(io::Operation op, const std::string& path) {
    std::unique_lock lock(mutex_);
    if (held_ && held_->matches(op, path)) {
      held_.reset();
      holding_ = true;
      changed_.wait(lock, [this] { return released_; });
      return;
    }
    for (Rule& rule : rules_) {
      if (!rule.matches(op, path) || rule.count == 0) continue;
      if (rule.skip > 0) {
        --rule.skip;
        continue;
      }
      --rule.count;
      throw InjectedFailure(std::string("injected ") + nameOf(op) + " failure");
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Rule> rules_;
  std::optional<Rule> held_;
  bool holding_ = false;
  bool released_ = false;
};

// What a box should hold: the writes that were acknowledged, applied in request order.
using Contents = std::map<std::string, Value>;

// The keys the tests below use.
const std::vector<std::string> kKeys = {"a", "b", "c", "d", "e", "k", "x", "y"};

class BoxFaultsTest : public ::testing::Test {
 protected:
  BoxFaultsTest()
      : store([this] { return std::make_shared<BackendManager>(BackendManager::select(faults.environment(&console))); }) {
    store.init(dir.path());
  }

  std::shared_ptr<Box> open() { return async::runUntil(loop, store.openBox("box")); }

  // "" when the operation succeeded, else its failure.
  std::string outcome(const async::Future<void>& future) {
    try {
      async::runUntil(loop, future);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  static Contents contentsOf(const Box& box) {
    Contents contents;
    for (const std::string& key : kKeys) {
      const Value value = box.get(key, "absent");
      if (value != Value("absent")) contents[key] = value;
    }
    EXPECT_EQ(box.length(), contents.size()) << "keys outside the ones looked at";
    return contents;
  }

  // Runs the loop until `done` holds: for what happens behind a write that has completed (a
  // compaction its commit started).
  bool eventually(const std::function<bool()>& done) {
    return lirra::testing::waitUntil(done, std::chrono::minutes(1), [this] {
      loop.runUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
  }

  // Closes the store, opens the box again from its file and answers what it holds.
  Contents reopened() {
    EXPECT_EQ(outcome(store.close()), "");
    std::shared_ptr<Box> box;
    try {
      box = open();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the box does not open again: " << e.what();
      return {};
    }
    Contents contents = contentsOf(*box);
    EXPECT_EQ(outcome(store.close()), "");
    return contents;
  }

  async::EventLoop loop;
  io::TestDirectory dir;
  Faults faults;
  std::vector<std::string> console;
  TesselImpl store;
};

// A write that fails, in a few shapes: what each of its batches would store (no value for a
// removal).
struct FailingWrite {
  const char* name;
  std::vector<std::vector<std::pair<std::string, std::optional<Value>>>> batches;
};

async::Future<void> request(Box& box, const std::vector<std::pair<std::string, std::optional<Value>>>& batch) {
  if (batch.size() == 1 && !batch[0].second) return box.delete_(batch[0].first);
  std::vector<std::pair<Key, Value>> entries;
  for (const auto& [key, value] : batch) entries.emplace_back(key, *value);
  return box.putAll(std::move(entries));
}

// The same answer in memory and after a reopen, whichever way the failures fall: the write
// fails half-way (its bytes partly in the file), its cut-back may fail too, a compaction may be
// queued before or after it, and that compaction's rename may be refused or the new file's length
// be unreadable.
TEST_F(BoxFaultsTest, MemoryAndTheReopenedFileAgreeWhateverFails) {
  const FailingWrite failingWrites[] = {
      {"putAll {b, c} and put d, written together", {{{"b", Value(1)}, {"c", Value(1)}}, {{"d", Value(1)}}}},
      {"put of a key that holds a value", {{{"k", Value("new")}}}},
      {"delete of a key that holds a value", {{{"k", std::nullopt}}}},
  };
  // Where a compact() request stands in the box's queue, relative to the failing write.
  enum class Compaction { None, BehindTheWrite, AheadOfTheWrite };
  struct Replacement {
    const char* name;
    io::Operation failing;  // Open: nothing fails
    const char* failure;    // the compaction's, "" for none
  };
  const Replacement replacements[] = {
      {"", io::Operation::Open, ""},
      {", the rename fails", io::Operation::Rename, "injected rename failure"},
      {", the new file's length cannot be read", io::Operation::Size, "injected size failure"},
  };
  for (const FailingWrite& failing : failingWrites) {
    for (const Compaction compaction : {Compaction::None, Compaction::BehindTheWrite, Compaction::AheadOfTheWrite}) {
      for (const bool cutFails : {false, true}) {
        for (const Replacement& replacement : replacements) {
          const bool replacementFails = replacement.failing != io::Operation::Open;
          if (compaction == Compaction::None && replacementFails) continue;
          SCOPED_TRACE(std::string(failing.name) +
                       (compaction == Compaction::None             ? ", no compaction"
                        : compaction == Compaction::BehindTheWrite ? ", compaction requested after it"
                                                                   : ", compaction requested before it") +
                       (cutFails ? ", its cut-back fails" : "") + replacement.name);
          io::TestDirectory here;
          store.init(here.path());
          auto box = open();
          Contents expected = {{"a", Value(2)}, {"k", Value("old")}};
          for (auto [key, value] : std::vector<std::pair<std::string, Value>>{{"a", 1}, {"a", 2}, {"k", "old"}}) {
            ASSERT_EQ(outcome(box->put(key, value)), "");
          }

          // The failing write's bytes reach the file half-way; the compaction writes only its
          // own file, so the box file's first write from here on is the failing one, unless a
          // put of y goes first. A failing cut fails for the compaction behind the write too,
          // so that the cut is still owed when the box file is replaced.
          const bool yFirst = compaction == Compaction::AheadOfTheWrite;
          faults.clear();
          faults.fail(io::Operation::Write, ".tessel", yFirst ? 1 : 0);
          if (cutFails) faults.fail(io::Operation::Truncate, ".tessel", 0, compaction == Compaction::BehindTheWrite ? 2 : 1);
          if (replacementFails) faults.fail(replacement.failing, replacement.failing == io::Operation::Rename ? ".tesselc" : ".tessel");
          std::vector<async::Future<void>> failed;
          async::Future<void> compacted;
          async::Future<void> y;
          if (yFirst) {
            y = box->put("y", 3);
            compacted = box->compact();
          }
          for (const auto& batch : failing.batches) failed.push_back(request(*box, batch));
          if (compaction == Compaction::BehindTheWrite) {
            compacted = box->compact();
            y = box->put("y", 3);
          }
          for (const auto& f : failed) EXPECT_EQ(outcome(f), "injected write failure");
          if (compaction != Compaction::None) {
            EXPECT_EQ(outcome(compacted), replacement.failure);
            EXPECT_EQ(outcome(y), "");
            expected["y"] = Value(3);
            // Writing goes on, after whatever the compaction left.
            EXPECT_EQ(outcome(box->put("e", 4)), "");
            expected["e"] = Value(4);
          }
          EXPECT_EQ(contentsOf(*box), expected) << "in memory";
          // A compaction from here copies from the offsets the failures left (none while a
          // failed compaction has turned compaction off).
          EXPECT_EQ(outcome(box->compact()), "");
          EXPECT_EQ(contentsOf(*box), expected) << "in memory, compacted";
          EXPECT_EQ(reopened(), expected) << "after a reopen";
        }
      }
    }
  }
}

// A compaction that a write's commit starts (61 dead frames against 2 keys), with a failing
// write of the key queued just before the compaction request or just after it: the compaction
// keeps the key's last written value, and the next compaction copies from the offsets it gave.
TEST_F(BoxFaultsTest, ACompactionStartedByAWritesCommitKeepsTheLastWrittenValues) {
  struct Case {
    const char* name;
    io::Operation held;  // held until the failing write is queued
    std::optional<Value> failing;  // what the failing write stores under k (none: a delete)
  };
  // The trigger's own write is held, so the failing write queues before the compaction its commit
  // requests; or the compaction's first step (positioning its reader) is, so it queues after.
  const Case cases[] = {
      {"a put queued before the compaction", io::Operation::Write, Value("new")},
      {"a delete queued before the compaction", io::Operation::Write, std::nullopt},
      {"a put queued after the compaction", io::Operation::Seek, Value("new")},
      {"a delete queued after the compaction", io::Operation::Seek, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    io::TestDirectory here;
    store.init(here.path());
    faults.clear();
    auto box = open();
    ASSERT_EQ(outcome(box->put("k", "old")), "");
    for (int i = 0; i < 61; ++i) ASSERT_EQ(outcome(box->put("x", i)), "");

    faults.hold(c.held, ".tessel");
    const async::Future<void> trigger = box->put("x", 61);
    ASSERT_TRUE(lirra::testing::waitUntil([this] { return faults.holding(); }, std::chrono::minutes(1), [this] {
      loop.runUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    })) << "the held operation never started";
    faults.fail(io::Operation::Write, ".tessel");
    const async::Future<void> failed = c.failing ? box->put("k", *c.failing) : box->delete_("k");
    faults.release();
    EXPECT_EQ(outcome(failed), "injected write failure");
    EXPECT_EQ(outcome(trigger), "");

    const Contents expected = {{"k", Value("old")}, {"x", Value(61)}};
    EXPECT_EQ(contentsOf(*box), expected);
    // Read while the compaction may be renaming the file, which Windows refuses to a reader for
    // that moment: a refused read is one more turn to wait.
    EXPECT_TRUE(eventually([&here] {
      try {
        return io::readWholeFile(here.file("box.tessel")).size() < 200u;
      } catch (const std::system_error&) {
        return false;
      }
    })) << "no compaction ran";
    ASSERT_EQ(outcome(box->put("x", 62)), "");
    ASSERT_EQ(outcome(box->compact()), "");
    EXPECT_EQ(reopened(), (Contents{{"k", Value("old")}, {"x", Value(62)}}));
  }
}

// A cut-back still owed when the box closes: the close makes it, or fails with the reason and
// lets the box go all the same; the next open cuts the torn bytes off and says what it cut.
TEST_F(BoxFaultsTest, TheCloseMakesTheCutBackItOwesOrFailsWithTheReason) {
  for (const bool closeCannotCut : {false, true}) {
    SCOPED_TRACE(closeCannotCut ? "the close cannot cut either" : "the close cuts");
    io::TestDirectory here;
    store.init(here.path());
    faults.clear();
    console.clear();
    auto box = open();
    ASSERT_EQ(outcome(box->put("a", 1)), "");
    const std::size_t written = io::readWholeFile(here.file("box.tessel")).size();
    faults.fail(io::Operation::Write, ".tessel");
    faults.fail(io::Operation::Truncate, ".tessel", 0, closeCannotCut ? 2 : 1);
    EXPECT_EQ(outcome(box->put("b", std::string(100, 'b'))), "injected write failure");
    EXPECT_EQ(outcome(box->close()), closeCannotCut ? "injected truncate failure" : "");
    EXPECT_FALSE(io::exists(here.file("box.lock"))) << "the close kept the lock";
    const std::size_t left = io::readWholeFile(here.file("box.tessel")).size();
    EXPECT_EQ(left > written, closeCannotCut);

    EXPECT_EQ(reopened(), (Contents{{"a", Value(1)}}));
    const std::vector<std::string> recovered = {
        "Recovering corrupted box.", "Cut " + here.file("box.tessel") + " from " + std::to_string(left) + " to " +
                                         std::to_string(written) + " bytes, at its first frame that could not be read."};
    if (closeCannotCut) {
      // Then where the cut bytes were kept, a name with the time in it.
      ASSERT_EQ(console.size(), 3u);
      EXPECT_EQ(std::vector<std::string>(console.begin(), console.begin() + 2), recovered);
      EXPECT_TRUE(console[2].starts_with("The cut bytes are kept in " + here.file("box.tessel") + ".damaged-")) << console[2];
    } else {
      EXPECT_EQ(console, std::vector<std::string>{});
    }
  }
}

// What goes wrong in a compaction that the caller is not told through the compaction's failure
// is said on the console: that compaction is off for the rest of the session (once), and a handle
// that failed to close.
TEST_F(BoxFaultsTest, ACompactionSaysOnTheConsoleWhatItCouldNotReportOtherwise) {
  struct Case {
    const char* name;
    std::vector<std::pair<io::Operation, const char*>> failing;  // each fails once
    const char* failure;                                         // the compaction's
    std::vector<std::string> console;                            // "BOX" and "COMPACTION": the paths
  };
  const std::string off = "Compaction of BOX is off until the box is opened again: ";
  const Case cases[] = {
      {"the rename fails", {{io::Operation::Rename, ".tesselc"}}, "injected rename failure", {off + "injected rename failure"}},
      {"the old box file's handle fails to close", {{io::Operation::Close, ".tessel"}}, "",
       {"Could not close BOX: injected close failure"}},
      {"the copy cannot be flushed, and its file fails to close",
       {{io::Operation::Sync, ".tesselc"}, {io::Operation::Close, ".tesselc"}},
       "injected sync failure",
       {"Could not close COMPACTION: injected close failure", off + "injected sync failure"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    io::TestDirectory here;
    store.init(here.path());
    faults.clear();
    console.clear();
    auto box = open();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(outcome(box->put("a", i)), "");
    for (const auto& [op, ending] : c.failing) faults.fail(op, ending);
    EXPECT_EQ(outcome(box->compact()), c.failure);
    ASSERT_EQ(outcome(box->put("a", 3)), "");
    if (*c.failure != '\0') {
      EXPECT_TRUE(box->compact().isReady()) << "compaction is off after a failure";
    }
    std::vector<std::string> expected;
    for (std::string line : c.console) {
      for (const auto& [word, path] : {std::pair<std::string, std::string>{"BOX", here.file("box.tessel")},
                                       {"COMPACTION", here.file("box.tesselc")}}) {
        if (const auto at = line.find(word); at != std::string::npos) line.replace(at, word.size(), path);
      }
      expected.push_back(line);
    }
    EXPECT_EQ(console, expected);
    EXPECT_EQ(reopened(), (Contents{{"a", Value(3)}}));
  }
}

// The put whose commit starts a compaction (the 62nd put of a key: 61 dead frames) completes with
// its own write, in request order, whatever becomes of that compaction: a close requested while
// it is in flight, or a rename the compaction meets refused.
TEST_F(BoxFaultsTest, APutThatStartsACompactionCompletesWithItsOwnWriteAndInOrder) {
  for (const bool closing : {true, false}) {
    SCOPED_TRACE(closing ? "the box closes while the put is in flight" : "the compaction's rename is refused");
    io::TestDirectory here;
    store.init(here.path());
    faults.clear();
    console.clear();
    auto box = open();
    for (int i = 0; i < 61; ++i) ASSERT_EQ(outcome(box->put("a", i)), "");
    if (!closing) faults.fail(io::Operation::Rename, ".tesselc");
    std::vector<std::string> completed;
    const async::Future<void> trigger = box->put("a", 61);
    const async::Future<void> next = box->put("b", 1);
    trigger.subscribe(loop.ref(), [&completed](const async::Future<void>&) { completed.emplace_back("the 62nd put"); });
    next.subscribe(loop.ref(), [&completed](const async::Future<void>&) { completed.emplace_back("the put behind it"); });
    const async::Future<void> closed = closing ? box->close() : async::Future<void>::ready();
    EXPECT_EQ(outcome(trigger), "");
    EXPECT_EQ(outcome(next), "");
    EXPECT_EQ(outcome(closed), "");
    loop.runUntilIdle();
    EXPECT_EQ(completed, (std::vector<std::string>{"the 62nd put", "the put behind it"}));
    const Contents expected = {{"a", Value(61)}, {"b", Value(1)}};
    if (!closing) {
      EXPECT_EQ(contentsOf(*box), expected);
      EXPECT_TRUE(eventually([this] { return !console.empty(); })) << "the compaction never ended";
      EXPECT_EQ(console, (std::vector<std::string>{"Compaction of " + here.file("box.tessel") +
                                                   " is off until the box is opened again: injected rename failure"}));
    }
    EXPECT_EQ(reopened(), expected);
  }
}

// A compaction file the open cannot delete (a scanner holds it) does not keep the box shut: the
// box opens from its box file, and the close deletes the stale file.
TEST_F(BoxFaultsTest, AStaleCompactionFileThatCannotBeDeletedKeepsNoBoxShut) {
  auto box = open();
  ASSERT_EQ(outcome(box->put("a", 1)), "");
  ASSERT_EQ(outcome(store.close()), "");
  const std::string stale = dir.file("box.tesselc");
  {
    io::File file = io::File::open(stale, io::File::Mode::WriteTruncate);
    file.writeAll(reinterpret_cast<const std::uint8_t*>("half a copy"), 11);
    file.close();
  }
  faults.fail(io::Operation::Remove, ".tesselc");
  box = open();
  EXPECT_EQ(contentsOf(*box), (Contents{{"a", Value(1)}}));
  EXPECT_EQ(console, (std::vector<std::string>{"Could not delete the unfinished compaction " + stale + "; the box opens from " +
                                               dir.file("box.tessel") + " and the file is deleted later."}));
  EXPECT_TRUE(io::exists(stale));
  ASSERT_EQ(outcome(store.close()), "");
  EXPECT_FALSE(io::exists(stale));
}

// An open that fails has let go of the box's lock by the time it says so: an open tried again at
// once finds the box free.
TEST_F(BoxFaultsTest, AFailedOpenReleasesTheLockBeforeItFails) {
  auto box = open();
  ASSERT_EQ(outcome(box->put("a", 1)), "");
  ASSERT_EQ(outcome(store.close()), "");
  faults.fail(io::Operation::Read, ".tessel");
  EXPECT_THROW(async::runUntil(loop, store.openBox("box")), std::exception);
  EXPECT_FALSE(io::exists(dir.file("box.lock"))) << "the lock is still held";
  EXPECT_EQ(contentsOf(*open()), (Contents{{"a", Value(1)}}));
}

}  // namespace
}  // namespace tessel

// Power cuts at random moments of random workloads, with and without failing file operations
// (power_cut_workload.h). Prints its figures; LIRRA_LONG=1 makes the run long; LIRRA_TEST_SEED
// replays a run, LIRRA_POWER_CUT_WORKLOAD one workload of it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

#include "async/event_loop.h"
#include "store/backend/vm/backend_manager.h"
#include "store/backend/vm/reliability/power_cut_workload.h"
#include "store/io/environment.h"
#include "store/tessel_impl.h"
#include "store/testing/simulated_disk.h"
#include "testing/seed.h"

namespace tessel {

inline void PrintTo(const Value& value, std::ostream* out) { *out << value.toString(); }

namespace reliability {
namespace {

using tessel::testing::Metadata;
using tessel::testing::SimulatedDisk;

constexpr int kCutsPerWorkload = 5;

// A store on a simulated disk, its file work on the test's loop.
class StoreOnDisk {
 public:
  explicit StoreOnDisk(std::shared_ptr<SimulatedDisk> disk, io::FaultHook faults = {})
      : environment_(std::make_shared<Environment>(Environment::Options{
            .faults = std::move(faults), .files = std::move(disk), .onLoop = true, .console = [](std::string_view) {}})),
        store_([environment = environment_] { return std::make_shared<BackendManager>(BackendManager::select(environment)); }) {
    store_.init("/boxes");
  }

  std::shared_ptr<Box> open(const std::string& name) { return settle(store_.openBox(name)); }

  template <class T>
  T settle(const async::Future<T>& future) {
    loop_.runUntilIdle();
    return future.get();
  }
  void settle(const async::Future<void>& future) {
    loop_.runUntilIdle();
    future.get();
  }
  bool fails(const async::Future<void>& future) {
    loop_.runUntilIdle();
    return future.hasError();
  }

 private:
  async::EventLoop loop_;
  std::shared_ptr<Environment> environment_;
  TesselImpl store_;
};

// Runs `scenario` on a new disk with pages of `pageSize` bytes once for every way a power cut can
// keep the changes it leaves unflushed, and hands the box "box" of a new store on what survived to
// `check`.
void forEveryCut(std::size_t pageSize, const std::function<void(const std::shared_ptr<SimulatedDisk>&)>& scenario,
                 const std::function<void(const Box&)>& check, Metadata metadata = Metadata::Posix) {
  const auto probe = std::make_shared<SimulatedDisk>(pageSize, metadata);
  scenario(probe);
  const std::size_t changes = probe->unflushed();
  ASSERT_LE(changes, 16u) << "too many ways to try";
  for (std::uint32_t mask = 0; mask < (1u << changes); ++mask) {
    SCOPED_TRACE("kept changes (bit mask) " + std::to_string(mask) + " of " + std::to_string(changes));
    auto disk = std::make_shared<SimulatedDisk>(pageSize, metadata);
    scenario(disk);
    disk->restart([mask](std::size_t index, std::size_t) { return (mask >> index & 1u) != 0; });
    StoreOnDisk store(disk);
    check(*store.open("box"));
  }
}

// A batch spread over many small pages.
TEST(PowerCut, ABatchOfSeveralFramesIsWholeOrAbsentWhateverACutKeeps) {
  forEveryCut(
      16,
      [](const std::shared_ptr<SimulatedDisk>& disk) {
        StoreOnDisk store(disk);
        const std::shared_ptr<Box> box = store.open("box");
        store.settle(box->putAll({{Key(1), Value("one")}, {Key("two"), Value(2)}, {Key(3), Value(std::string(40, 'x'))}}));
        disk->cutPower();
      },
      [](const Box& box) {
        if (box.length() == 0) return;
        EXPECT_EQ(box.length(), 3u);
        EXPECT_EQ(box.get(Key(1)), Value("one"));
        EXPECT_EQ(box.get(Key("two")), Value(2));
      });
}

TEST(PowerCut, EveryBoxOpensWithAPrefixOfItsWrittenBatchesAndKeepsWhatWasDurable) {
  const char* longRun = std::getenv("LIRRA_LONG");
  const long cuts = longRun != nullptr && std::string(longRun) == "1" ? 100000 : 2000;
  const std::uint64_t seed = lirra::testing::testSeed();
  std::mt19937_64 seeds(seed);

  // One workload alone, by the seed its report gives.
  const char* only = std::getenv("LIRRA_POWER_CUT_WORKLOAD");

  PowerCutFigures figures;
  std::string firstReports;
  int reported = 0;
  for (long workload = 0; workload * kCutsPerWorkload < cuts; ++workload) {
    const std::uint64_t workloadSeed = only != nullptr ? std::strtoull(only, nullptr, 10) : seeds();
    // Half the workloads inject failures.
    const std::string report = runPowerCutWorkload(workloadSeed, workloadSeed % 2 == 1, kCutsPerWorkload, figures);
    if (!report.empty() && reported++ < 3) firstReports += "workload " + std::to_string(workload) + ", " + report;
    if (only != nullptr) break;
  }
  std::printf("power cuts: %ld cuts, %ld workloads, %ld violations (%ld batches, %ld injected failures, %ld damaged tails cut)\n",
              figures.cuts, figures.workloads, figures.violations, figures.batches, figures.injectedFailures,
              figures.recoveries);
  std::fflush(stdout);
  EXPECT_EQ(figures.violations, 0) << "LIRRA_TEST_SEED=" << seed << " replays this run, LIRRA_POWER_CUT_WORKLOAD=<workload "
                                   << "seed> one workload. The first violations:\n"
                                   << firstReports;
}

// A compaction that fails while writing leaves part of its file beside the box file. Whatever a
// power cut then keeps of what was not flushed, the box must not open with that part, as it would
// if the box file's name were lost while the compaction file's survived.
TEST(PowerCut, APartOfACompactionFileIsNeverTakenForTheBox) {
  const auto failCompactionWrites = [](io::Operation operation, const std::string& path) {
    if (operation == io::Operation::Write && path.ends_with(".tesselc")) throw std::runtime_error("disk full");
  };
  forEveryCut(
      4096,
      [&](const std::shared_ptr<SimulatedDisk>& disk) {
        StoreOnDisk store(disk, failCompactionWrites);
        const std::shared_ptr<Box> box = store.open("box");
        store.settle(box->putAll({{Key("a"), Value(1)}, {Key("b"), Value(2)}}));
        // The compaction copies b, then a: half its write holds b alone, a state the box never had.
        store.settle(box->put(Key("a"), Value(std::string(100, 'a'))));
        EXPECT_TRUE(store.fails(box->compact()));
        disk->cutPower();
      },
      [](const Box& box) {
        if (box.length() == 0) return;
        EXPECT_EQ(box.length(), 2u);
        EXPECT_EQ(box.get(Key("b")), Value(2));
      });
}

// A group's first length goes to the file last (in place), or with the rest of a group of one
// frame, so a power cut can keep it without the rest, in front of whatever bytes lay there
// before: those must never be frames of another group.
// The two ways such frames could lie there: a group whose length a power cut lost (the next open
// cuts it off), and a group whose write failed (cut off before the next one). Both cuts are flushed.
// "a" = null is 12 bytes, so that the next group's length ends the first 16-byte page; #5 = 1 and
// #6 = 2 make frames of the same length.

TEST(PowerCut, AGroupALengthLostNeverComesBackBehindTheNextOne) {
  auto disk = std::make_shared<SimulatedDisk>(16);
  {
    StoreOnDisk store(disk);
    const std::shared_ptr<Box> box = store.open("box");
    store.settle(box->put(Key("a"), Value()));
    store.settle(box->put(Key(5), Value(1)));
    disk->cutPower();
  }
  // The cut loses the last change only: the end of #5's frame, which fails its check.
  disk->restart([](std::size_t index, std::size_t count) { return index + 1 < count; });
  {
    StoreOnDisk store(disk);
    const std::shared_ptr<Box> box = store.open("box");
    ASSERT_EQ(box->length(), 1u);
    store.settle(box->put(Key(6), Value(2)));
    disk->cutPower();
  }
  // This cut keeps the last change only: the end of #6's frame, behind a hole where #5 lay.
  disk->restart([](std::size_t index, std::size_t count) { return index + 1 == count; });
  StoreOnDisk store(disk);
  EXPECT_EQ(store.open("box")->get(Key(5), Value("absent")), Value("absent"));
}

TEST(PowerCut, AFailedGroupNeverComesBackBehindTheNextOne) {
  forEveryCut(
      16,
      [](const std::shared_ptr<SimulatedDisk>& disk) {
        bool failing = false;
        StoreOnDisk store(disk, [&failing](io::Operation operation, const std::string& path) {
          if (failing && operation == io::Operation::Write && path.ends_with(".tessel")) {
            failing = false;
            throw std::runtime_error("disk full");
          }
        });
        const std::shared_ptr<Box> box = store.open("box");
        store.settle(box->put(Key("a"), Value()));
        failing = true;
        // The first half of this group, which reaches the file, holds all of #5's frame.
        EXPECT_TRUE(store.fails(box->putAll({{Key(5), Value(1)}, {Key("b"), Value(std::string(60, 'b'))}})));
        store.settle(box->put(Key(6), Value(2)));
        disk->cutPower();
      },
      [](const Box& box) { EXPECT_EQ(box.get(Key(5), Value("absent")), Value("absent")); });
}

// Values a compaction keeps, and the last of them before the compaction not flushed yet: the
// 62nd put of "a" starts it.
void putUntilACompactionRuns(StoreOnDisk& store, Box& box) {
  store.settle(box.putAll({{Key("b"), Value(2)}, {Key("c"), Value(3)}}));
  for (int i = 0; i < 62; ++i) store.settle(box.put(Key("a"), Value(i)));
}

void holdsEveryValue(const Box& box) {
  EXPECT_EQ(box.get(Key("a")), Value(61));
  EXPECT_EQ(box.get(Key("b")), Value(2));
  EXPECT_EQ(box.get(Key("c")), Value(3));
}

// Where a directory cannot be flushed (Windows), a power cut after a finished compaction may undo
// its rename: the old box file that comes back holds every value, as the compaction file did.
TEST(PowerCut, AFinishedCompactionKeepsEveryValueWhereDirectoriesCannotBeFlushed) {
  forEveryCut(
      4096,
      [](const std::shared_ptr<SimulatedDisk>& disk) {
        StoreOnDisk store(disk);
        const std::shared_ptr<Box> box = store.open("box");
        store.settle(box->putAll({{Key("b"), Value(2)}, {Key("c"), Value(3)}}));
        // Not flushed: a one-frame batch is checked on its own when the box loads.
        store.settle(box->put(Key("a"), Value(60)));
        store.settle(box->put(Key("a"), Value(61)));
        store.settle(box->compact());
        disk->cutPower();
      },
      holdsEveryValue, Metadata::Windows);
}

// A rename that was made but reported a failure (a network file system's retransmitted rename):
// the box goes on in the file that bears its name, and the next put is found by the next open.
TEST(PowerCut, ARenameThatHappenedButFailedLosesNothing) {
  const auto disk = std::make_shared<SimulatedDisk>();
  bool once = true;
  disk->failAfterEffect([&once](io::Operation operation, const std::string&) {
    return operation == io::Operation::Rename && std::exchange(once, false);
  });
  {
    StoreOnDisk store(disk);
    const std::shared_ptr<Box> box = store.open("box");
    putUntilACompactionRuns(store, *box);
    ASSERT_FALSE(once) << "no compaction ran";
    store.settle(box->put(Key("d"), Value(4)));
    store.settle(box->put(Key("a"), Value(61)));
    disk->cutPower();
  }
  // A crash that keeps everything: what the next open finds is what was written, where it was.
  disk->restart([](std::size_t, std::size_t) { return true; });
  StoreOnDisk store(disk);
  const std::shared_ptr<Box> box = store.open("box");
  holdsEveryValue(*box);
  EXPECT_EQ(box->get(Key("d"), Value("absent")), Value(4));
}

// The directory flush that makes a new box file's name durable fails, so the open fails; the next
// open finds the file. A compaction that fails half-way must not leave a compaction file that a
// power cut keeps while it loses the box file's name: the open would take half a copy for the box.
TEST(PowerCut, ABoxFileWhoseCreationWasNotFlushedIsNeverReplacedByHalfACompaction) {
  forEveryCut(
      4096,
      [](const std::shared_ptr<SimulatedDisk>& disk) {
        bool firstFlush = true;
        StoreOnDisk store(disk, [&firstFlush](io::Operation operation, const std::string& path) {
          if (operation == io::Operation::SyncDirectory && path == "/boxes" && std::exchange(firstFlush, false)) {
            throw std::runtime_error("injected directory flush failure");
          }
          if (operation == io::Operation::Write && path.ends_with(".tesselc")) throw std::runtime_error("disk full");
        });
        EXPECT_THROW(store.open("box"), std::exception);
        const std::shared_ptr<Box> box = store.open("box");
        store.settle(box->putAll({{Key("a"), Value(1)}, {Key("b"), Value(2)}}));
        store.settle(box->put(Key("a"), Value(std::string(100, 'a'))));
        EXPECT_TRUE(store.fails(box->compact()));
        disk->cutPower();
      },
      [](const Box& box) {
        if (box.length() == 0) return;
        EXPECT_EQ(box.length(), 2u);
        EXPECT_EQ(box.get(Key("b")), Value(2));
      });
}

// A directory the store makes is flushed into its parent, as the box file is into the directory:
// the box's name is durable once its first open has completed.
TEST(PowerCut, ADirectoryTheStoreMadeIsDurableWithTheBoxFile) {
  const auto disk = std::make_shared<SimulatedDisk>();
  StoreOnDisk store(disk);
  store.open("box");
  EXPECT_TRUE(disk->durableContent(std::string("/boxes") + BackendManager::select().separator() + "box.tessel").has_value());
}

}  // namespace
}  // namespace reliability
}  // namespace tessel

/*
 * Exercises the box file backend on real files and checks the bytes, frame offsets, console lines
 * and lock file it leaves behind. A test opens a backend, requests writes or compactions, runs the
 * loop until the returned futures complete, and closes; many then load the box again into a fresh
 * keystore to see what a later open finds. Failures are brought about through the Environment's
 * fault hook, which throws to make a chosen operation fail. A replaced environment reaches just
 * the backends made after it. A backend must be closed before the same box is opened again,
 * because it holds the lock until then.
 */
#include "store/backend/vm/storage_backend_vm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "async/event_loop.h"
#include "store/binary/binary_writer_impl.h"
#include "store/box/keystore.h"
#include "store/crypto/crc32.h"
#include "store/errors.h"
#include "store/io/file.h"
#include "store/io/test_directory.h"
#include "async/run_until.h"
#include "store/registry/type_registry_impl.h"

namespace tessel {
namespace {

using async::runUntil;

FramePtr put(Key key, Value value) { return std::make_shared<Frame>(std::move(key), std::move(value)); }

// The live frames of a compaction, fixed in advance.
StorageBackend::LiveFrames these(std::vector<FramePtr> frames) {
  // Each call hands back a copy of the list, but the frames in it are shared, so the offsets a
  // compaction sets can be read from the test's own pointers afterwards.
  return [frames = std::move(frames)] { return frames; };
}
FramePtr del(Key key) { return std::make_shared<Frame>(Frame::makeDeleted(std::move(key))); }

// Shared state of the tests: one loop, one directory and one registry per test, with the
// environment declared after the console and the switches its lambdas reach through `this`.
// Backends are locals of the test bodies, so they are gone before these members are destroyed.
class StorageBackendVmTest : public ::testing::Test {
 protected:
  std::string boxPath() const { return dir.file("box.tessel"); }
  std::string lockPath() const { return dir.file("box.lock"); }

  // A backend opened and initialised on the box file, loading into `keystore`.
  std::unique_ptr<StorageBackendVm> openBackend(Keystore& keystore) {
    // Append mode creates the box file for a first open and keeps the bytes of an existing one, so
    // the same helper serves for new, damaged and reloaded boxes.
    io::File::open(boxPath(), io::File::Mode::Append).close();
    auto backend = std::make_unique<StorageBackendVm>(boxPath(), lockPath(), environment);
    // The handles must be there before `initialize` loads the file. A test that expects
    // `initialize` to throw makes these calls itself, as it still needs the backend afterwards to
    // close it.
    runUntil(loop, backend->open());
    runUntil(loop, backend->initialize(registry, keystore));
    return backend;
  }

  // Replaces the whole box file with the given bytes, going round the backend, so it belongs
  // before an open and not while a backend holds the file.
  void writeBytes(const Bytes& bytes) {
    io::File f = io::File::open(boxPath(), io::File::Mode::WriteTruncate);
    f.writeAll(bytes.data(), bytes.size());
    f.close();
  }

  // Gives the bytes of the frames laid end to end, and stores each frame's length on the way, so
  // that a test can work out where a frame starts. Offsets are not set here.
  Bytes encode(const std::vector<FramePtr>& frames) {
    BinaryWriterImpl writer(registry);
    for (const auto& f : frames) f->length = writer.writeFrame(*f);
    auto bytes = writer.toBytes();
    return Bytes(bytes.begin(), bytes.end());
  }

  // Measured from the file itself and not asked of the backend, so comparing it with `writeOffset`
  // checks the backend's own bookkeeping.
  std::int64_t fileSize() { return static_cast<std::int64_t>(io::readWholeFile(boxPath()).size()); }

  async::EventLoop loop;
  io::TestDirectory dir;
  TypeRegistryImpl registry;
  // The backend's console lines, and a switch that makes every write fail.
  std::vector<std::string> console;
  // Atomic because the test sets it on the loop's thread while the hook reads it on a worker.
  std::atomic<bool> writesFail{false};
  // An operation that fails on the copy of a damaged tail (Open, Write, Sync...), when set.
  std::optional<io::Operation> copyFails;
  // With no separate error sink given, the recovery lines arrive in `console` too. The fixed clock
  // makes the name of a damaged tail's copy predictable.
  std::shared_ptr<Environment> environment = std::make_shared<Environment>(Environment::Options{
      .faults =
          [this](io::Operation op, const std::string& path) {
            // Just appends fail; truncating is another operation and still works, which is what
            // lets the backend cut a failed append back.
            if (writesFail && op == io::Operation::Write) {
              throw std::system_error(std::make_error_code(std::errc::no_space_on_device));
            }
            // The path check confines the failure to the copy, so the box file's own operations go
            // on as usual.
            if (copyFails && op == *copyFails && path.find(".damaged-") != std::string::npos) {
              throw std::system_error(std::make_error_code(std::errc::no_space_on_device), path);
            }
          },
      .console = [this](std::string_view line) { console.emplace_back(line); },
      .clock = [] { return kNow; }});

 public:
  // 2026-12-18 12:25:30 UTC.
  static constexpr std::chrono::system_clock::time_point kNow{std::chrono::seconds(1797596730)};
};

TEST_F(StorageBackendVmTest, BatchesAreAppendedWithOffsetsAndReloadedAfterClose) {
  Keystore keystore;
  auto backend = openBackend(keystore);
  EXPECT_TRUE(io::exists(lockPath()));
  std::vector<FramePtr> first = {put(1, 10), put("name", "text")};
  std::vector<FramePtr> second = {del(1), put(2, Value::list({1.5, "x"}))};
  runUntil(loop, backend->writeFrames(first));
  runUntil(loop, backend->writeFrames(second));
  // Offsets count from the start of the file, and a frame's length covers the whole frame, so each
  // frame starts where the one before it ends, across batches too.
  EXPECT_EQ(first[0]->offset, 0);
  EXPECT_EQ(first[1]->offset, *first[0]->length);
  EXPECT_EQ(second[0]->offset, first[1]->offset + *first[1]->length);
  EXPECT_EQ(second[1]->offset, second[0]->offset + *second[0]->length);
  EXPECT_EQ(backend->writeOffset(), second[1]->offset + *second[1]->length);
  EXPECT_EQ(fileSize(), backend->writeOffset());
  runUntil(loop, backend->close());
  EXPECT_FALSE(io::exists(lockPath()));
  EXPECT_TRUE(io::exists(boxPath()));

  Keystore reloaded;
  auto again = openBackend(reloaded);
  // Three keys were written, 1, "name" and 2, and the delete of key 1 in the second batch leaves
  // two.
  ASSERT_EQ(reloaded.length(), 2u);
  EXPECT_FALSE(reloaded.containsKey(1));
  EXPECT_EQ((*reloaded.get("name"))->value, Value("text"));
  EXPECT_EQ(**reloaded.get(2), *second[1]);
  // A load gives a frame the same offset the write did; a later compaction relies on it to find
  // the frame in the file.
  EXPECT_EQ((*reloaded.get(2))->offset, second[1]->offset);
  runUntil(loop, again->close());
}

// An empty batch is a no-op, alone or between two others: a first length of zero written for it
// would stop every later load there, and the batch behind it would be lost.
TEST_F(StorageBackendVmTest, AnEmptyBatchWritesNothing) {
  Keystore keystore;
  auto backend = openBackend(keystore);
  runUntil(loop, backend->writeFrames({}));
  EXPECT_EQ(fileSize(), 0);
  std::vector<FramePtr> first = {put(1, "one")};
  std::vector<FramePtr> second = {put(2, "two")};
  // None of the three requests is waited for before the next is made, so the empty batch sits in
  // the queue between two real ones. Batches complete in request order, so waiting for the last
  // one is enough to find the other two ready.
  const async::Future<void> written = backend->writeFrames(first);
  const async::Future<void> empty = backend->writeFrames({});
  runUntil(loop, backend->writeFrames(second));
  EXPECT_TRUE(written.isReady() && empty.isReady());
  EXPECT_EQ(fileSize(), backend->writeOffset());
  runUntil(loop, backend->writeFrames({}));
  runUntil(loop, backend->close());

  Keystore reloaded;
  auto again = openBackend(reloaded);
  EXPECT_EQ(reloaded.length(), 2u);
  EXPECT_TRUE(console.empty()) << "no damage to cut";
  runUntil(loop, again->close());
}

// Each case damages a file of three frames in its own way. The load keeps the frames before the
// first unreadable one, whatever follows it, and the write offset must end up at the cut.
TEST_F(StorageBackendVmTest, ADamagedTailIsCutOffAndTheNextBatchGoesThere) {
  struct Case {
    const char* name;
    void (*damage)(Bytes& bytes, std::size_t secondFrameAt);
    std::size_t goodFrames;
  };
  // A wrong checksum in the second frame leaves one good frame although the third is intact: a
  // load does not search for frames behind damage. Three stray bytes are too few even for a
  // frame's four-byte length, so all three frames stay.
  const Case cases[] = {
      {"last frame cut short", [](Bytes& b, std::size_t) { b.resize(b.size() - 3); }, 2},
      {"middle frame checksum wrong", [](Bytes& b, std::size_t at) { b[at + 5] ^= 0x40; }, 1},
      {"stray bytes at the end", [](Bytes& b, std::size_t) { b.insert(b.end(), {1, 2, 3}); }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FramePtr> frames = {put(1, "one"), put(2, "two"), put(3, "three")};
    Bytes bytes = encode(frames);
    // Sum of the lengths of the frames that survive, which is both the expected file length and
    // the offset of the next batch.
    std::int64_t goodEnd = 0;
    for (std::size_t i = 0; i < c.goodFrames; ++i) goodEnd += *frames[i]->length;
    // The first frame starts at 0, so its length is also the offset of the second.
    c.damage(bytes, *frames[0]->length);
    writeBytes(bytes);

    Keystore keystore;
    // The fixture lives on through all the cases, so lines of an earlier case must be dropped
    // before comparing.
    console.clear();
    auto backend = openBackend(keystore);
    const std::string kept = boxPath() + ".damaged-20261218T122530Z";
    EXPECT_EQ(console, (std::vector<std::string>{"Recovering corrupted box.",
                                                 "Cut " + boxPath() + " from " + std::to_string(bytes.size()) + " to " +
                                                     std::to_string(goodEnd) +
                                                     " bytes, at its first frame that could not be read.",
                                                 "The cut bytes are kept in " + kept + "."}));
    EXPECT_EQ(fileSize(), goodEnd);
    // The copy holds exactly the bytes cut off.
    EXPECT_EQ(io::readWholeFile(kept), Bytes(bytes.begin() + goodEnd, bytes.end()));
    EXPECT_EQ(backend->recovery(), (Recovery{.boxPath = boxPath(),
                                             .lengthBefore = static_cast<std::int64_t>(bytes.size()),
                                             .cutAt = goodEnd,
                                             .keptCopy = kept}));
    EXPECT_EQ(backend->writeOffset(), goodEnd);
    EXPECT_EQ(keystore.length(), c.goodFrames);

    std::vector<FramePtr> next = {put(9, true)};
    runUntil(loop, backend->writeFrames(next));
    EXPECT_EQ(next[0]->offset, goodEnd);
    runUntil(loop, backend->close());
    Keystore reloaded;
    console.clear();
    auto again = openBackend(reloaded);
    EXPECT_TRUE(console.empty());
    // A recovery belongs to the open that made the cut; this one found a whole file, which also
    // shows that the new frame joined the good ones without a gap.
    EXPECT_FALSE(again->recovery());
    EXPECT_EQ(reloaded.length(), c.goodFrames + 1);
    EXPECT_TRUE(reloaded.containsKey(9));
    runUntil(loop, again->close());
    // The clock stands still, so the next case asks for the same copy name. If this copy stayed,
    // that case would get a name with a suffix and its expected path would not match.
    io::removeFile(kept);
  }
}

// A copy of a damaged tail never writes over a file: a name that exists gets the next free
// suffix, and the file that had it stays as it was.
TEST_F(StorageBackendVmTest, ATakenNameForTheCutBytesGetsASuffix) {
  const std::string stem = boxPath() + ".damaged-20261218T122530Z";
  // The bare name is tried first and then "-2", so with both of them taken the copy has to land on
  // "-3".
  for (const std::string& taken : {stem, stem + "-2"}) {
    io::File f = io::File::open(taken, io::File::Mode::WriteTruncate);
    f.writeAll(reinterpret_cast<const std::uint8_t*>("mine"), 4);
    f.close();
  }
  std::vector<FramePtr> frames = {put(1, "one"), put(2, "two")};
  Bytes bytes = encode(frames);
  // Flips one bit inside the second frame, so its checksum no longer fits and the damaged tail
  // runs from the end of the first frame to the end of the file.
  bytes[*frames[0]->length + 6] ^= 0x01;
  writeBytes(bytes);
  Keystore keystore;
  auto backend = openBackend(keystore);
  ASSERT_TRUE(backend->recovery());
  EXPECT_EQ(backend->recovery()->keptCopy, stem + "-3");
  EXPECT_EQ(io::readWholeFile(stem + "-3"), Bytes(bytes.begin() + *frames[0]->length, bytes.end()));
  EXPECT_EQ(io::readWholeFile(stem), (Bytes{'m', 'i', 'n', 'e'}));
  EXPECT_EQ(io::readWholeFile(stem + "-2"), (Bytes{'m', 'i', 'n', 'e'}));
  runUntil(loop, backend->close());
}

// Nothing is cut without its copy: when the copy cannot be made, in whatever step, the open fails
// with why, the box file keeps every byte and no partial copy is left.
TEST_F(StorageBackendVmTest, ACopyThatCannotBeMadeCutsNothingAndFailsTheOpen) {
  std::vector<FramePtr> frames = {put(1, "one"), put(2, "two")};
  Bytes bytes = encode(frames);
  bytes.resize(bytes.size() - 2);
  writeBytes(bytes);
  // The three steps of making a copy: creating it, filling it and making it durable. In the last
  // two the copy already exists when the step fails, so the backend has to remove it again.
  for (const io::Operation failing : {io::Operation::Open, io::Operation::Write, io::Operation::Sync}) {
    SCOPED_TRACE(static_cast<int>(failing));
    copyFails = failing;
    Keystore keystore;
    io::File::open(boxPath(), io::File::Mode::Append).close();
    auto backend = std::make_unique<StorageBackendVm>(boxPath(), lockPath(), environment);
    runUntil(loop, backend->open());
    try {
      runUntil(loop, backend->initialize(registry, keystore));
      ADD_FAILURE() << "the open went ahead without its copy";
    } catch (const TesselError& e) {
      EXPECT_NE(e.message().find("Could not keep the damaged end of " + boxPath() + " in " + boxPath() +
                                 ".damaged-20261218T122530Z ("),
                std::string::npos)
          << e.message();
      EXPECT_NE(e.message().find("nothing was cut"), std::string::npos) << e.message();
    }
    EXPECT_FALSE(backend->recovery());
    EXPECT_EQ(io::readWholeFile(boxPath()), bytes);
    EXPECT_FALSE(io::exists(boxPath() + ".damaged-20261218T122530Z"));
    // The failed `initialize` had already taken the lock; without this close the next pass could
    // not get it and would fail for another reason.
    runUntil(loop, backend->close());
  }
  // Once the copy can be made, the next open cuts.
  copyFails.reset();
  // The box file still ends in its torn second frame after three failed opens, so this open finds
  // the same damage and cuts down to the first frame.
  Keystore keystore;
  auto backend = openBackend(keystore);
  ASSERT_TRUE(backend->recovery());
  EXPECT_EQ(fileSize(), *frames[0]->length);
  runUntil(loop, backend->close());
}

// The lines about damage have a sink of their own (standard error in the program); the other
// console lines stay where they were.
TEST_F(StorageBackendVmTest, TheRecoveryLinesGoToTheErrorSink) {
  std::vector<std::string> out;
  std::vector<std::string> errors;
  environment = std::make_shared<Environment>(Environment::Options{
      .console = [&out](std::string_view line) { out.emplace_back(line); },
      .errors = [&errors](std::string_view line) { errors.emplace_back(line); },
      .clock = [] { return kNow; }});
  std::vector<FramePtr> frames = {put(1, "one")};
  Bytes bytes = encode(frames);
  bytes.push_back(7);
  writeBytes(bytes);
  Keystore keystore;
  auto backend = openBackend(keystore);
  EXPECT_TRUE(out.empty());
  // Stops the test here when lines are missing, as the checks below index into the vector.
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0], "Recovering corrupted box.");
  EXPECT_EQ(errors[2], "The cut bytes are kept in " + boxPath() + ".damaged-20261218T122530Z.");
  runUntil(loop, backend->close());
}

// Tells damage from content that cannot be understood: a frame whose checksum fits but which does
// not decode is not cut off. The open fails with the decoder's error, and the file keeps its
// bytes.
TEST_F(StorageBackendVmTest, AChecksumValidFrameThatDoesNotDecodeFailsTheOpenAndLeavesTheFile) {
  Bytes bytes = encode({put(1, "kept")});
  // Length 13, key kind 2 (no such kind), four key bytes, then a correct checksum.
  Bytes bad = {13, 0, 0, 0, 2, 0, 0, 0, 0};
  // The checksum covers the nine bytes before it and is stored low byte first. With its four bytes
  // the frame is 4 + 1 + 4 + 4 = 13 long, matching its length field, so the load gets past both
  // checks and fails on the key kind.
  const std::uint32_t crc = Crc32::compute(bad.data(), 0, bad.size());
  for (int i = 0; i < 4; ++i) bad.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  bytes.insert(bytes.end(), bad.begin(), bad.end());
  writeBytes(bytes);

  Keystore keystore;
  auto backend = std::make_unique<StorageBackendVm>(boxPath(), lockPath());
  runUntil(loop, backend->open());
  try {
    runUntil(loop, backend->initialize(registry, keystore));
    FAIL() << "opened";
  } catch (const TesselError& e) {
    EXPECT_EQ(e.message(), "Unsupported key type. Frame might be corrupted.");
  }
  EXPECT_EQ(io::readWholeFile(boxPath()), bytes);
  runUntil(loop, backend->close());
  // The lock was taken before the load failed, so this backend is its holder and the close removes
  // the file.
  EXPECT_FALSE(io::exists(lockPath()));
}

TEST_F(StorageBackendVmTest, ALockHeldElsewhereFailsAtOnceAndItsCloseLeavesTheLockFile) {
  Keystore first;
  auto holder = openBackend(first);
  runUntil(loop, holder->writeFrames({put(1, 1)}));

  Keystore second;
  auto intruder = std::make_unique<StorageBackendVm>(boxPath(), lockPath());
  // Opening the handles does not need the lock, so this succeeds; the refusal comes from
  // `initialize`.
  runUntil(loop, intruder->open());
  EXPECT_THROW(runUntil(loop, intruder->initialize(registry, second)), std::system_error);
  runUntil(loop, intruder->close());
  EXPECT_TRUE(io::exists(lockPath())) << "the failed backend removed the holder's lock file";
  // A file that exists does not prove that the lock is still held, so the test tries to take it.
  // The attempt fails even though the holder is in the same process.
  EXPECT_THROW(io::FileLock::acquire(lockPath()), std::system_error) << "the holder lost its lock";

  runUntil(loop, holder->close());
  Keystore third;
  auto next = openBackend(third);
  EXPECT_EQ(third.length(), 1u);
  runUntil(loop, next->close());
}

TEST_F(StorageBackendVmTest, CompactionKeepsLiveFramesInFileOrderAndLaterWritesFollowIt) {
  Keystore keystore;
  auto backend = openBackend(keystore);
  std::vector<FramePtr> live;
  for (int i = 0; i < 200; ++i) {
    // Values large enough that the copy crosses the 64000-byte buffer several times.
    std::vector<FramePtr> batch = {put(i, std::string(700 + i, 'a' + i % 26))};
    runUntil(loop, backend->writeFrames(batch));
    // Every third key is written twice, which leaves 67 superseded frames scattered through the
    // file. The frame in `dead` is the later one for its key, so it is the one that goes into
    // `live`; the frame in `batch` is what the compaction drops.
    if (i % 3 == 0) {
      std::vector<FramePtr> dead = {put(i, "replaced")};
      runUntil(loop, backend->writeFrames(dead));
      live.push_back(dead[0]);
    } else {
      live.push_back(batch[0]);
    }
  }
  // The frames a box hands over are in key order; compaction copies them in file order.
  std::vector<FramePtr> keyOrder = live;
  FramePtr queued = put(1000, "after");
  async::Future<void> compaction = backend->compact(these(keyOrder));
  EXPECT_TRUE(backend->compact(these(keyOrder)).isReady()) << "a second request while one is scheduled completes at once";
  // Requested while the compaction is still to run, so it takes its turn behind it and must be
  // appended to the new file, at that file's end and not at the old write offset.
  async::Future<void> laterWrite = backend->writeFrames({queued});
  runUntil(loop, compaction);
  runUntil(loop, laterWrite);

  std::vector<FramePtr> fileOrder = live;
  // Sorts by the offsets the compaction has just given the frames. Starting at 0 with each frame
  // right behind the last, they show that the live frames are packed without gaps.
  std::sort(fileOrder.begin(), fileOrder.end(), [](auto& a, auto& b) { return a->offset < b->offset; });
  std::int64_t sum = 0;
  for (const auto& f : fileOrder) {
    EXPECT_EQ(f->offset, sum);
    sum += *f->length;
  }
  EXPECT_EQ(queued->offset, sum);
  EXPECT_EQ(fileSize(), sum + *queued->length);
  EXPECT_FALSE(io::exists(StorageBackendVm::compactionPathOf(boxPath())));
  // A compaction keeps just the frames it is handed, so the frame written since the first one has
  // to be added or it would be lost. Nothing is superseded now, and the file keeps its size.
  keyOrder.push_back(queued);
  async::Future<void> nextCompaction = backend->compact(these(keyOrder));
  EXPECT_FALSE(nextCompaction.isReady()) << "the scheduled mark is cleared after a compaction";
  runUntil(loop, nextCompaction);
  EXPECT_EQ(fileSize(), sum + *queued->length);
  runUntil(loop, backend->close());

  Keystore reloaded;
  auto again = openBackend(reloaded);
  // The 200 keys of the loop and the one queued behind the compaction.
  EXPECT_EQ(reloaded.length(), 201u);
  EXPECT_TRUE(reloaded.containsKey(1000));
  for (const auto& f : live) EXPECT_EQ(**reloaded.get(f->key), *f);
  EXPECT_EQ(reloaded.deletedEntries(), 0u);
  runUntil(loop, again->close());
}

TEST_F(StorageBackendVmTest, CompactionOfFramesPastTheEndFailsAndLeavesTheBoxFile) {
  Keystore keystore;
  auto backend = openBackend(keystore);
  std::vector<FramePtr> frames = {put(1, "a"), put(2, "b")};
  runUntil(loop, backend->writeFrames(frames));
  const Bytes before = io::readWholeFile(boxPath());
  // A frame that was never written, with a place far behind the end of a file holding two small
  // frames, so the copy runs out of bytes while reading it.
  FramePtr phantom = put(3, "c");
  phantom->length = 20;
  phantom->offset = 1000;
  try {
    runUntil(loop, backend->compact(these({frames[0], phantom})));
    FAIL() << "compacted";
  } catch (const TesselError& e) {
    EXPECT_EQ(e.message(), "Could not compact box: Unexpected EOF.");
  }
  EXPECT_EQ(io::readWholeFile(boxPath()), before);
  EXPECT_TRUE(io::exists(StorageBackendVm::compactionPathOf(boxPath())));
  // Ready at once means that nothing was done: after the failure no compaction is made again while
  // this backend is open.
  EXPECT_TRUE(backend->compact(these(frames)).isReady()) << "the mark stays set after a failure";
  std::vector<FramePtr> more = {put(4, "d")};
  runUntil(loop, backend->writeFrames(more));
  // The old box file is still in use with its old write offset, so the next frame goes right
  // behind the two that were there.
  EXPECT_EQ(more[0]->offset, static_cast<std::int64_t>(before.size()));
  runUntil(loop, backend->close());
}

// A burst of batches requested without waiting goes to the file in several writes once it is
// big enough, each batch whole in one of them, and the offsets run on across the writes.
TEST_F(StorageBackendVmTest, ABigBurstGoesInSeveralWritesWithOffsetsRunningOn) {
  // Atomic because the hook counts on the workers while the test reads it on its own thread.
  std::atomic<int> writes{0};
  environment = std::make_shared<Environment>(Environment::Options{.faults = [&writes](io::Operation op, const std::string&) {
    if (op == io::Operation::Write) ++writes;
  }});
  Keystore keystore;
  auto backend = openBackend(keystore);
  std::vector<std::vector<FramePtr>> batches;
  std::vector<async::Future<void>> written;
  for (int i = 0; i < 400; ++i) {
    batches.push_back({put(2 * i, std::string(1000, 'a')), put(2 * i + 1, std::string(1000, 'b'))});
    written.push_back(backend->writeFrames(batches.back()));
  }
  for (const async::Future<void>& batch : written) runUntil(loop, batch);
  // 400 batches of two 1000-byte values make 800,000 bytes and more. A write takes about half a
  // mebibyte, 524,288 bytes, so one cannot hold them, while a write per batch would give 400.
  EXPECT_GT(writes, 1) << "800 kB went in one write";
  EXPECT_LT(writes, 10) << "the burst was not grouped";
  std::int64_t offset = 0;
  for (const auto& batch : batches) {
    for (const FramePtr& frame : batch) {
      ASSERT_EQ(frame->offset, offset);
      offset += *frame->length;
    }
  }
  EXPECT_EQ(fileSize(), offset);
  runUntil(loop, backend->close());
  Keystore reloaded;
  auto again = openBackend(reloaded);
  EXPECT_EQ(reloaded.length(), 800u);
  EXPECT_EQ((*reloaded.get(799))->value, Value(std::string(1000, 'b')));
  runUntil(loop, again->close());
}

TEST_F(StorageBackendVmTest, AFailedAppendIsCutBackAndLeavesTheOffsetsAlone) {
  Keystore keystore;
  auto backend = openBackend(keystore);
  std::vector<FramePtr> first = {put(1, "first")};
  runUntil(loop, backend->writeFrames(first));
  const std::int64_t end = backend->writeOffset();

  writesFail = true;
  std::vector<FramePtr> failing = {put(2, std::string(100, 'x'))};
  EXPECT_THROW(runUntil(loop, backend->writeFrames(failing)), std::system_error);
  writesFail = false;
  // A frame gets its offset when its write succeeds, so one from a failed batch still has the -1
  // it started with.
  EXPECT_EQ(failing[0]->offset, -1);
  EXPECT_EQ(backend->writeOffset(), end);
  EXPECT_EQ(fileSize(), end) << "the torn bytes of the failed batch were not cut off";

  std::vector<FramePtr> next = {put(3, "next")};
  runUntil(loop, backend->writeFrames(next));
  EXPECT_EQ(next[0]->offset, end);
  runUntil(loop, backend->close());
  Keystore reloaded;
  auto again = openBackend(reloaded);
  EXPECT_TRUE(reloaded.containsKey(1));
  EXPECT_FALSE(reloaded.containsKey(2));
  EXPECT_TRUE(reloaded.containsKey(3));
  runUntil(loop, again->close());
}

// What a group costs the file depends on what it holds: a batch of several frames must be
// flushed before its first length is set (or a power cut could keep part of it), a group of
// one-frame batches needs its first length set last (or a failed append's whole frames could be
// read back), and a single frame needs neither.
TEST_F(StorageBackendVmTest, AGroupMakesTheFileOperationsItsBatchesNeed) {
  // Operations on the box file during one group. An overwrite is the first frame's length being
  // put in place after the rest, and a sync is the flush before it.
  struct Counts {
    int writes = 0;
    int overwrites = 0;
    int syncs = 0;
    bool operator==(const Counts&) const = default;
  };
  struct Case {
    const char* name;
    std::vector<std::vector<FramePtr>> batches;
    Counts expected;
    std::size_t keys;
  };
  // Two separate puts need the length written last but no flush, while a batch of two frames needs
  // both. One such batch is enough to make its whole group flush, as in the last case, where key 1
  // is put and then deleted and one key remains.
  const Case cases[] = {
      {"one put", {{put(1, "a")}}, {1, 0, 0}, 1},
      {"two puts in one group", {{put(1, "a")}, {put(2, "b")}}, {1, 1, 0}, 2},
      {"a batch of two frames", {{put(1, "a"), put(2, "b")}}, {1, 1, 1}, 2},
      {"a put and a batch of two frames in one group", {{put(1, "a")}, {put(2, "b"), del(1)}}, {1, 1, 1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Counts counted;
    bool counting = false;
    environment = std::make_shared<Environment>(Environment::Options{.faults = [&](io::Operation op, const std::string& path) {
      // The lock file and any compaction file have other endings, and the switch leaves out what
      // opening and closing the box do to it.
      if (!counting || !path.ends_with(".tessel")) return;
      if (op == io::Operation::Write) ++counted.writes;
      if (op == io::Operation::Overwrite) ++counted.overwrites;
      if (op == io::Operation::Sync) ++counted.syncs;
    }});
    // Empties the box file, since the directory is shared by the cases and the key count at the
    // end is for one case alone.
    writeBytes({});
    Keystore keystore;
    auto backend = openBackend(keystore);
    counting = true;
    std::vector<async::Future<void>> written;
    // The requests are made without running the loop in between, so the batches of a case go out
    // as one group; waiting after each would make a group of every batch.
    for (const auto& batch : c.batches) written.push_back(backend->writeFrames(batch));
    for (const async::Future<void>& batch : written) runUntil(loop, batch);
    counting = false;
    EXPECT_EQ(counted, c.expected) << counted.writes << " writes, " << counted.overwrites << " overwrites, " << counted.syncs
                                   << " flushes";
    runUntil(loop, backend->close());
    Keystore reloaded;
    auto again = openBackend(reloaded);
    EXPECT_EQ(reloaded.length(), c.keys);
    runUntil(loop, again->close());
  }
}

// The next group's write starts before the loop completes the batches of the group before it.
// Completions still come in request order, a failed group between two good ones takes only its
// own batches with it, and the group behind it is appended where the failed one was cut back.
TEST_F(StorageBackendVmTest, GroupsThatOverlapTheirCompletionsCompleteInOrder) {
  std::atomic<int> writes{0};
  environment = std::make_shared<Environment>(Environment::Options{.faults = [&writes](io::Operation op, const std::string& path) {
    // The second group's append fails, leaving half its bytes in the file.
    if (op == io::Operation::Write && path.ends_with(".tessel") && ++writes == 2) {
      throw std::system_error(std::make_error_code(std::errc::no_space_on_device));
    }
  }});
  Keystore keystore;
  auto backend = openBackend(keystore);
  std::vector<std::string> completed;
  const auto record = [&completed](std::string name) {
    return [&completed, name = std::move(name)](std::exception_ptr failure) { completed.push_back(name + (failure ? " failed" : "")); };
  };
  const std::vector<FramePtr> first = {put(1, "first")};
  const std::vector<FramePtr> failing = {put(2, std::string(100, 'x'))};
  const std::vector<FramePtr> failingToo = {put(3, std::string(100, 'y'))};
  const std::vector<FramePtr> third = {put(4, "third")};
  // The callback form returns no future, so this promise gives the loop something to wait for.
  async::Promise<void> thirdDone;
  const async::Future<void> allDone = thirdDone.future();
  backend->writeFramesThen(first, [&](std::exception_ptr failure) {
    record("first")(failure);
    // Requested while the second group writes: a third group, behind it.
    backend->writeFramesThen(third, [&](std::exception_ptr thirdFailure) {
      record("third")(thirdFailure);
      thirdDone.setValue();
    });
  });
  // The first group starts; the next two batches make the second.
  loop.runReady();
  backend->writeFramesThen(failing, record("failing"));
  backend->writeFramesThen(failingToo, record("failing too"));
  // The third batch completes last, so once it is done the two failures before it have been
  // recorded as well.
  runUntil(loop, allDone);
  runUntil(loop, backend->close());

  EXPECT_EQ(completed, (std::vector<std::string>{"first", "failing failed", "failing too failed", "third"}));
  EXPECT_EQ(first[0]->offset, 0);
  EXPECT_EQ(failing[0]->offset, -1);
  // The failed group's bytes were cut off before the third group was appended, so that group
  // starts right where the first one ends.
  EXPECT_EQ(third[0]->offset, *first[0]->length);
  EXPECT_EQ(fileSize(), *first[0]->length + *third[0]->length);
  Keystore reloaded;
  auto again = openBackend(reloaded);
  EXPECT_TRUE(reloaded.containsKey(1));
  EXPECT_FALSE(reloaded.containsKey(2));
  EXPECT_FALSE(reloaded.containsKey(3));
  EXPECT_TRUE(reloaded.containsKey(4));
  runUntil(loop, again->close());
}

}  // namespace
}  // namespace tessel

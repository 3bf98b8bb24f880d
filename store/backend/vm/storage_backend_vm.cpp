#include "store/backend/vm/storage_backend_vm.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <type_traits>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "store/backend/vm/read_write_sync.h"
#include "store/binary/binary_writer_impl.h"
#include "store/errors.h"
#include "store/io/buffered_file_reader.h"
#include "store/io/buffered_file_writer.h"
#include "store/box/keystore.h"
#include "store/io/file.h"
#include "store/io/frame_io_helper.h"

namespace tessel {

namespace {

// One batch of a group: how many of the group's frames are its own, and whom to tell its outcome.
struct Batch {
  std::size_t frames;
  StorageBackend::WriteDone done;
};

// Batches that go to the file together, in one write (group commit): every batch requested while
// the group waits its turn joins it. The frames are encoded as they arrive; their offsets are
// given once the group is in the file.
struct Group {
  explicit Group(const TypeRegistry& registry) : encoded(registry) {}
  BinaryWriterImpl encoded;
  std::vector<FramePtr> frames;
  std::vector<Batch> batches;
};

// A group takes no more batches once it holds this many bytes: a burst of writes (an import)
// then goes to the file in writes of about this size, each in a buffer kept from the write
// before, instead of in one buffer that grows through the whole burst. A batch is never split.
constexpr std::size_t kGroupBytes = std::size_t{1} << 19;

// A written group is kept for the next one, so that a box written one put at a time does not
// make and free a group and its buffer per put; one grown past this by a big batch is let go.
constexpr std::size_t kKeptGroupBytes = std::size_t{1} << 20;

}  // namespace

struct StorageBackendVm::State : std::enable_shared_from_this<StorageBackendVm::State> {
  explicit State(std::shared_ptr<Environment> env) : environment(std::move(env)), frameReader(*environment) {}
  std::shared_ptr<Environment> environment;
  std::string boxPath;
  std::string lockPath;
  io::File readRaf;
  io::File writeRaf;
  io::FileLock lockRaf;
  std::int64_t writeOffset = 0;
  // Set when bytes of a failed append may still sit behind the write offset: nothing is written
  // to the box file until they are cut off.
  bool cutBackPending = false;
  // Cleared while the box file is one a compaction renamed in and whose length could not be
  // read yet: nothing is written to it until it is.
  bool offsetKnown = true;
  // Set when a compaction's rename failed and the backend could not tell afterwards which file
  // bears the box file's name: appending at either offset could put a batch where no open finds
  // it, so every later write fails with this until the box is opened again.
  std::exception_ptr placeUnknown;
  // What the open cut off a damaged tail, and where the cut bytes were kept.
  std::optional<Recovery> recovery;
  TypeRegistry* registry = nullptr;
  bool compactionScheduled = false;
  // The group that new batches join: queued and not started yet, with nothing queued behind it.
  std::shared_ptr<Group> openGroup;
  // The group whose write runs on a worker.
  std::shared_ptr<Group> writing;
  // An empty group, kept from the last write for the next one.
  std::shared_ptr<Group> spareGroup;
  // The loop the tasks run on and complete on: the one current when the queue last started.
  async::LoopRef loop;
  ReadWriteSync sync;
  FrameIoHelper frameReader;
};

namespace {

using State = StorageBackendVm::State;
using async::Future;

// Lambdas handed to the offload pool from inside coroutines capture only pointers and numbers:
// their captures then need no destruction, whatever the compiler does with the temporaries of a
// co_await expression.

// Opens both handles on the file that bears the box file's name and takes its length as the
// write offset: for a file the backend has not written to yet (the first open, or the new file
// a compaction renamed in).
void openHandlesOnWorker(State* st) {
  st->offsetKnown = false;
  st->cutBackPending = false;
  st->readRaf = st->environment->open(st->boxPath, io::File::Mode::Read);
  st->writeRaf = st->environment->open(st->boxPath, io::File::Mode::Append);
  st->writeOffset = st->writeRaf.size();
  st->offsetKnown = true;
}

Future<void> openHandles(State* s) {
  return s->environment->run([s] { openHandlesOnWorker(s); });
}

// Cuts the bytes of a failed append off, when that is still to be done.
void cutBack(State* st) {
  if (!st->cutBackPending) return;
  if (!st->writeRaf.isOpen()) st->writeRaf = st->environment->open(st->boxPath, io::File::Mode::Append);
  st->writeRaf.truncate(st->writeOffset);
  // Flushed: the next group starts where these bytes were, and only its first length keeps them
  // unread until it is all there (appendWhole); a power cut that undid the cut could leave that
  // length in front of a frame of theirs.
  st->writeRaf.sync();
  st->cutBackPending = false;
}

// Before a write: opens the appending handle again when a failed compaction left it closed,
// learns the length of a file a compaction renamed in, and cuts off a failed append's bytes.
// Throws what fails; then nothing is written.
void prepareToAppend(State* st) {
  if (st->placeUnknown) std::rethrow_exception(st->placeUnknown);
  if (!st->writeRaf.isOpen()) st->writeRaf = st->environment->open(st->boxPath, io::File::Mode::Append);
  if (!st->offsetKnown) {
    st->writeOffset = st->writeRaf.size();
    st->offsetKnown = true;
  }
  cutBack(st);
}

// A handle that failed to close is gone all the same; what it reported goes to the console, as
// the failure it may be (a file system that reports a failed write-back only at close).
void closeReporting(State* st, io::File& handle) {
  const std::string path = handle.path();
  try {
    handle.close();
  } catch (const std::exception& e) {
    st->environment->console("Could not close " + path + ": " + e.what());
  }
}

Future<void> lockTask(State* st) {
  return st->environment->run([st] {
    if (!st->lockRaf.isHeld()) st->lockRaf = st->environment->acquireLock(st->lockPath);
  });
}

void flushDirectories(State* st);

// The name the cut bytes of a damaged tail are kept under: the box file's name followed by
// ".damaged-" and the time in UTC, as in listbox.tessel.damaged-20261218T122530Z.
std::string keptCopyStem(const std::string& boxPath, std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  const sys_seconds seconds = floor<std::chrono::seconds>(now);
  const sys_days day = floor<days>(seconds);
  const year_month_day date(day);
  const hh_mm_ss<std::chrono::seconds> time(seconds - day);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02dT%02d%02d%02dZ", static_cast<int>(date.year()),
                static_cast<int>(static_cast<unsigned>(date.month())), static_cast<int>(static_cast<unsigned>(date.day())),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return boxPath + ".damaged-" + stamp;
}

// Runs on a worker, before the cut: copies bytes [from, to) of the box file to a new file beside
// it and makes the copy durable, content and name, so that a power cut after the cut cannot take
// the copy with it. A name that exists is never written over: the next free one of name-2,
// name-3, ... is taken (the box's lock keeps other Lirras from making one meanwhile). Returns the
// copy's path. Whatever fails, the copy made so far is removed (the bytes are still in the box
// file, which is not cut) and the failure passes on.
std::string keepTail(State* st, std::int64_t from, std::int64_t to) {
  const std::string stem = keptCopyStem(st->boxPath, st->environment->now());
  std::string copyPath = stem;
  for (int n = 2; st->environment->exists(copyPath); ++n) {
    if (n > 1000) throw TesselError("Every name like " + stem + " is taken.");
    copyPath = stem + "-" + std::to_string(n);
  }
  io::File copy;
  try {
    copy = st->environment->open(copyPath, io::File::Mode::WriteTruncate);
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min<std::int64_t>(to - from, kPiece)));
    for (std::int64_t at = from; at < to;) {
      const auto want = static_cast<std::size_t>(std::min<std::int64_t>(to - at, kPiece));
      const std::size_t got = st->readRaf.readAt(at, piece.data(), want);
      if (got == 0) throw TesselError("The box file ended at " + std::to_string(at) + " bytes while its damaged end was copied.");
      copy.writeAll(piece.data(), got);
      at += static_cast<std::int64_t>(got);
    }
    copy.sync();
    copy.close();
    // The copy's name: the box's directory, and those above it, as a compaction flushes them.
    flushDirectories(st);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    try {
      if (copy.isOpen()) copy.close();
    } catch (...) {
    }
    try {
      if (st->environment->exists(copyPath)) st->environment->removeFile(copyPath);
    } catch (...) {
      // A partial copy left behind destroys nothing; the next open takes another name.
    }
    std::string reason = "unknown error";
    try {
      std::rethrow_exception(failure);
    } catch (const TesselError& e) {
      reason = e.message();
    } catch (const std::exception& e) {
      reason = e.what();
    } catch (...) {
    }
    throw TesselError("Could not keep the damaged end of " + st->boxPath + " in " + copyPath + " (" + reason +
                      "), so nothing was cut and the box does not open.");
  }
  return copyPath;
}

Future<void> initializeTask(std::shared_ptr<State> s, Keystore* keystore) {
  State* st = s.get();
  co_await lockTask(st);
  // The backend fills the keystore; the frame reader only decodes.
  FrameIoHelper::FrameSink intoKeystore = [keystore](std::vector<FramePtr>& frames) {
    for (FramePtr& frame : frames) keystore->load(std::move(frame));
  };
  const async::Future<std::int64_t> loading = st->frameReader.framesFromFile(st->boxPath, *st->registry, std::move(intoKeystore));
  const std::int64_t damagedAt = co_await loading;
  if (damagedAt != -1) {
    st->environment->error("Recovering corrupted box.");
    // The length the open found: what the load read.
    const std::int64_t length = st->writeOffset;
    std::string kept;
    std::string* keptPath = &kept;
    // Nothing is cut before its copy is on the disk: a copy that cannot be made fails the open.
    co_await st->environment->run([st, damagedAt, length, keptPath] { *keptPath = keepTail(st, damagedAt, length); });
    co_await st->environment->run([st, damagedAt] {
      st->writeRaf.truncate(damagedAt);
      // Flushed, as a cut-back is: the first group written at the cut must not find the frames
      // behind the damage there again after a power cut.
      st->writeRaf.sync();
      st->writeOffset = damagedAt;
    });
    st->recovery = Recovery{.boxPath = st->boxPath, .lengthBefore = length, .cutAt = damagedAt, .keptCopy = kept};
    st->environment->error("Cut " + st->boxPath + " from " + std::to_string(length) + " to " + std::to_string(damagedAt) +
                           " bytes, at its first frame that could not be read.");
    st->environment->error("The cut bytes are kept in " + kept + ".");
  }
}

// Ends the running step and starts the next one.
void stepEnded(State* st) { st->sync.next(); }

// Queues a step behind the backend's other tasks; an idle queue starts on the next turn of the
// loop, never inside this call, so that the batches requested meanwhile join the first group.
void queueStep(State* st, ReadWriteSync::Step step) {
  if (!st->sync.queue(std::move(step))) return;
  st->loop = async::detail::requireCurrentLoop().ref();
  st->loop.post([s = st->shared_from_this()] { stepEnded(s.get()); });
}

// Queues a task that answers a future: the step ends when that future completes, whatever its
// outcome, which becomes the outcome of the answer.
template <class T>
Future<T> queueTask(State* st, std::function<Future<T>(const std::shared_ptr<State>&)> task) {
  async::Promise<T> result;
  Future<T> answer = result.future();
  queueStep(st, [st, task = std::move(task), result = std::move(result)]() mutable {
    std::shared_ptr<State> s = st->shared_from_this();
    Future<T> running;
    try {
      running = task(s);
    } catch (...) {
      running = Future<T>::failed(std::current_exception());
    }
    running.subscribe(st->loop, [s, result = std::move(result)](const Future<T>& outcome) mutable {
      if (outcome.hasError()) {
        result.setError(outcome.error());
      } else if constexpr (std::is_void_v<T>) {
        result.setValue();
      } else {
        result.setValue(outcome.get());
      }
      stepEnded(s.get());
    });
  });
  return answer;
}

// A group's write has come back: gives its frames their offsets, lets the next task start, and
// then completes each batch in request order (all of them written, or all of them failed with the
// write's error). The next group's write thus runs on a worker while the loop completes this
// group's batches, which for a burst of puts is the longer of the two; everything that write
// reads of the backend (the write offset, the handles) is settled before it starts, and what it
// completes comes back in a task behind this one, so the batches still complete in request order.
void groupWritten(State* st, std::exception_ptr failure) {
  std::shared_ptr<Group> group = std::move(st->writing);
  if (!failure) {
    for (const FramePtr& frame : group->frames) {
      frame->offset = st->writeOffset;
      st->writeOffset += *frame->length;
    }
  }
  stepEnded(st);
  for (Batch& batch : group->batches) batch.done(failure);
  if (group->encoded.capacity() <= kKeptGroupBytes) {
    group->encoded.rewind(0);
    group->frames.clear();
    group->batches.clear();
    st->spareGroup = std::move(group);
  }
}

// Appends a group so that none of it is read back unless all of it was written: its first
// frame's length goes to the file as zero, where a load stops, and is written in place once the
// rest is in the file. The bytes of an append that fails are then never read back, even when
// cutting them off fails or does not survive a power cut (the cut is still made before anything
// else is appended, or what follows would not be read either). A group that holds a batch of
// several frames is flushed before its length is written: a power cut may keep any of the pages
// of a write that was not flushed, and each frame is checked on its own when the box loads, so
// the first frames of such a batch could otherwise come back without the others.
//
// A group of one frame goes in one write, with its length: a failed append of it leaves a strict
// prefix of the frame, shorter than its length field says (and nothing is appended behind it
// before it is cut off), and a power cut that keeps some of its pages only leaves a frame whose
// checksum fails, so neither is ever read back. That spares the awaited put, the commonest write
// of a box, a second call into the system.
void appendWhole(State* st, Group& group) {
  const std::span<const std::uint8_t> bytes = group.encoded.toBytes();
  if (group.frames.size() == 1) {
    st->writeRaf.writeAll(bytes.data(), bytes.size());
    return;
  }
  std::uint8_t length[4];
  std::copy_n(bytes.data(), sizeof length, length);
  group.encoded.overwriteUint32(0, 0);
  st->writeRaf.writeAll(bytes.data(), bytes.size());
  if (std::any_of(group.batches.begin(), group.batches.end(), [](const Batch& batch) { return batch.frames > 1; })) {
    st->writeRaf.sync();
  }
  st->writeRaf.writeAt(st->writeOffset, length, sizeof length);
}

// Appends a group at the write offset, after whatever is owed to the file first. A group of empty
// batches writes nothing: not even a first length, which the write offset would not count and
// the next group would leave behind it.
void appendGroup(State* st, Group& group) {
  if (group.frames.empty()) return;
  prepareToAppend(st);
  try {
    appendWhole(st, group);
  } catch (...) {
    // Part of the group may have reached the file: cut it off, so the next group starts at the
    // write offset as the offsets given to its frames assume.
    st->cutBackPending = true;
    try {
      cutBack(st);
    } catch (...) {
      // Still owed: made before anything else.
    }
    throw;
  }
}

// Writes a group's batches with one write on a worker; the outcome comes back to the loop in one
// task, which completes the batches.
void writeGroup(State* st, std::shared_ptr<Group> group) {
  // From now on new batches start a group of their own behind this one.
  if (st->openGroup == group) st->openGroup = nullptr;
  st->writing = std::move(group);
  st->environment->submit([s = st->shared_from_this(), pending = st->loop.expectWork()]() mutable {
    State* st = s.get();
    std::exception_ptr failure;
    try {
      appendGroup(st, *st->writing);
    } catch (...) {
      failure = std::current_exception();
    }
    const async::LoopRef loop = st->loop;
    loop.post([s = std::move(s), failure = std::move(failure)] { groupWritten(s.get(), failure); });
    pending.release();
  });
}

Future<void> copyLiveFrames(const std::vector<FramePtr>& sorted, BufferedFileReader& reader, BufferedFileWriter& writer) {
  for (const FramePtr& frame : sorted) {
    if (frame->offset == -1) continue;
    // Dead frames are passed over without being read: the memory a compaction takes is bounded
    // by the largest frame it keeps, however long a run of dead frames lies between two of them.
    if (frame->offset != reader.offset()) co_await reader.skipAhead(static_cast<std::size_t>(frame->offset - reader.offset()));
    const std::size_t length = *frame->length;
    if (reader.remaining() < length && co_await reader.loadBytes(length) < length) {
      throw TesselError("Could not compact box: Unexpected EOF.");
    }
    co_await writer.write(reader.view(length));
  }
  co_await writer.flush();
}

// Runs on a worker before the compaction file is made: what the compaction starts from is made
// durable first.
//  - The old box file is flushed: where a directory flush cannot be trusted to make the rename
//    durable (Windows), a power cut after a finished compaction may bring the old file back, and
//    it must then hold everything the compaction kept, not a tail that was never flushed.
//  - The box's directory is flushed: a box file whose creation could not be flushed (its open
//    failed there, and the next open found the file) must not lose its name to a power cut that
//    keeps the compaction file's, which the next open would take for a finished compaction. So
//    is every directory above it, for the same reason: the store may have made them, and what a
//    compaction keeps goes with a directory whose name a power cut loses. A directory above the
//    box's that this user may not open was not made by the store, and is left as it is.
void flushDirectories(State* st) {
  const std::string boxDirectory = io::parentDirectory(st->boxPath);
  for (std::string at = boxDirectory;;) {
    try {
      st->environment->syncDirectory(at);
    } catch (const std::system_error& e) {
      if (at == boxDirectory || e.code() != std::errc::permission_denied) throw;
    }
    const std::string parent = io::parentDirectory(at);
    if (parent == at || parent == ".") return;
    at = parent;
  }
}

void makeStartDurable(State* st) {
  try {
    cutBack(st);
  } catch (...) {
    // Still pending: a box file replaced by the compaction leaves the torn bytes behind anyway,
    // and one that is not replaced keeps the cut for the next write or the close.
  }
  if (!st->writeRaf.isOpen()) st->writeRaf = st->environment->open(st->boxPath, io::File::Mode::Append);
  st->writeRaf.sync();
  flushDirectories(st);
  st->readRaf.seek(0);
}

// Runs on a worker after a rename that reported a failure: whether it took effect all the same,
// as a rename retransmitted by a network file system does ("no such file" for a move that was
// made). Only this backend, which holds the box's lock, moves or removes the compaction file, so
// its absence beside a box file means it became the box file.
bool renamedAfterAll(State* st, const std::string& compactionPath) {
  return !st->environment->exists(compactionPath) && st->environment->exists(st->boxPath);
}

Future<void> compactTask(std::shared_ptr<State> s, StorageBackend::LiveFrames liveFrames) {
  State* st = s.get();
  const std::string compactionPath = StorageBackendVm::compactionPathOf(st->boxPath);
  const std::string* target = &compactionPath;
  io::File compactionFile;
  io::File* out = &compactionFile;
  co_await st->environment->run([st] { makeStartDurable(st); });
  BufferedFileReader reader(*st->environment, st->readRaf);
  co_await st->environment->run([st, out, target] { *out = st->environment->open(*target, io::File::Mode::WriteTruncate); });
  BufferedFileWriter writer(*st->environment, compactionFile);

  std::vector<FramePtr> sorted = liveFrames();
  std::stable_sort(sorted.begin(), sorted.end(), [](const FramePtr& a, const FramePtr& b) { return a->offset < b->offset; });

  std::exception_ptr copyError;
  try {
    co_await copyLiveFrames(sorted, reader, writer);
    // The new box file must be on the disk before it replaces the old one.
    co_await st->environment->run([out] { out->sync(); });
  } catch (...) {
    copyError = std::current_exception();
  }
  if (copyError) {
    // The copy's failure is the one the compaction fails with.
    co_await st->environment->run([st, out] { closeReporting(st, *out); });
    std::rethrow_exception(copyError);
  }
  co_await st->environment->run([out] { out->close(); });

  // From here on the handles are closed. Only a file actually renamed in changes where the next
  // batch goes: after a failed rename the old box file keeps its write offset and any cut-back
  // still owed to it.
  std::exception_ptr replaceError;
  bool replaced = false;
  bool* renamed = &replaced;
  try {
    co_await st->environment->run([st, target, renamed] {
      // The copy is complete and on the disk, so the replacement goes ahead whatever the old
      // handles report.
      closeReporting(st, st->readRaf);
      closeReporting(st, st->writeRaf);
      try {
        st->environment->renameReplacing(*target, st->boxPath);
      } catch (...) {
        bool happened = false;
        try {
          happened = renamedAfterAll(st, *target);
        } catch (...) {
          // Neither file's offset can be trusted now.
          st->placeUnknown = std::make_exception_ptr(TesselError(
              "The box file could not be written after a failed compaction; open the box again."));
        }
        if (!happened) throw;
      }
      *renamed = true;
      // So that the rename survives a power cut.
      st->environment->syncDirectory(io::parentDirectory(st->boxPath));
    });
  } catch (...) {
    replaceError = std::current_exception();
  }
  if (!replaced) {
    co_await st->environment->run([st] {
      try {
        st->readRaf = st->environment->open(st->boxPath, io::File::Mode::Read);
        st->writeRaf = st->environment->open(st->boxPath, io::File::Mode::Append);
      } catch (...) {
        // The next write opens the appending handle again; the rename's failure is the one to
        // report.
      }
    });
    std::rethrow_exception(replaceError);
  }

  std::int64_t offset = 0;
  for (const FramePtr& frame : sorted) {
    if (frame->offset == -1) continue;
    frame->offset = offset;
    offset += *frame->length;
  }
  // The new file's length is read, not assumed: when that fails, the compaction fails and the
  // next write reads it before appending.
  co_await openHandles(st);
  // Flushing the renamed-in file is what can be done where a directory cannot be flushed
  // (Windows): NTFS writes the file's metadata, and the journal that holds the rename with it.
  co_await st->environment->run([st] { st->writeRaf.sync(); });
  // A rename whose directory could not be flushed may be undone by a power cut, and with it the
  // flush of what the compaction kept: the compaction fails, though the box goes on in the new
  // file.
  if (replaceError) std::rethrow_exception(replaceError);
  st->compactionScheduled = false;
}

// A failed compaction leaves the scheduled mark set, so none is tried again while the box stays
// open: the console says so, once, since nothing else would.
Future<void> compactOrTurnOff(std::shared_ptr<State> s, StorageBackend::LiveFrames liveFrames) {
  State* st = s.get();
  std::exception_ptr failure;
  try {
    const Future<void> compaction = compactTask(s, std::move(liveFrames));
    co_await compaction;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  std::string reason = "unknown error";
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    reason = e.what();
  } catch (...) {
  }
  st->environment->console("Compaction of " + st->boxPath + " is off until the box is opened again: " + reason);
  std::rethrow_exception(failure);
}

// A compaction file left beside the box file, which the open could not delete, goes while the
// lock is still held (no compaction runs now: the close comes after every task). Failing again
// is no reason to fail the close; the next open tries once more.
void removeStaleCompactionFile(State* st) {
  const std::string compactionPath = StorageBackendVm::compactionPathOf(st->boxPath);
  try {
    if (st->environment->exists(compactionPath)) st->environment->removeFile(compactionPath);
  } catch (...) {
  }
}

Future<void> closeTask(std::shared_ptr<State> s) {
  State* st = s.get();
  co_await st->environment->run([st] {
    // A cut-back still owed is the last chance to keep a failed batch out of the next open;
    // the handles and the lock are let go of either way, and the close fails with the reason.
    std::exception_ptr cutFailure;
    try {
      cutBack(st);
    } catch (...) {
      cutFailure = std::current_exception();
    }
    if (!cutFailure) {
      st->readRaf.close();
      st->writeRaf.close();
      removeStaleCompactionFile(st);
      st->lockRaf.releaseAndRemove();
      return;
    }
    closeReporting(st, st->readRaf);
    closeReporting(st, st->writeRaf);
    try {
      st->lockRaf.releaseAndRemove();
    } catch (const std::exception& e) {
      st->environment->console("Could not release the lock of " + st->boxPath + ": " + e.what());
    }
    std::rethrow_exception(cutFailure);
  });
}

}  // namespace

StorageBackendVm::StorageBackendVm(std::string boxPath, std::string lockPath, std::shared_ptr<Environment> environment)
    : state_(std::make_shared<State>(std::move(environment))) {
  state_->boxPath = std::move(boxPath);
  state_->lockPath = std::move(lockPath);
}

StorageBackendVm::~StorageBackendVm() = default;

async::Future<void> StorageBackendVm::lock() {
  return queueTask<void>(state_.get(), [](const std::shared_ptr<State>& s) { return lockTask(s.get()); });
}

async::Future<void> StorageBackendVm::open() { return openHandles(state_.get()); }

const std::string& StorageBackendVm::path() const { return state_->boxPath; }
std::int64_t StorageBackendVm::writeOffset() const { return state_->writeOffset; }
std::optional<Recovery> StorageBackendVm::recovery() const { return state_->recovery; }

std::string StorageBackendVm::compactionPathOf(const std::string& boxPath) {
  static constexpr std::string_view kEnding = ".tessel";
  if (boxPath.ends_with(kEnding)) return boxPath.substr(0, boxPath.size() - kEnding.size()) + ".tesselc";
  return boxPath + "c";
}

async::Future<void> StorageBackendVm::initialize(TypeRegistry& registry, Keystore& keystore) {
  state_->registry = &registry;
  return queueTask<void>(state_.get(), [k = &keystore](const std::shared_ptr<State>& s) { return initializeTask(s, k); });
}

void StorageBackendVm::writeFramesThen(std::span<const FramePtr> frames, WriteDone done) {
  State& st = *state_;
  if (st.registry == nullptr) throw std::logic_error("writeFrames before initialize");
  std::shared_ptr<Group> group = st.openGroup;
  if (group && group->encoded.size() >= kGroupBytes) group = nullptr;
  const bool joining = group != nullptr;
  if (!joining) group = st.spareGroup ? std::move(st.spareGroup) : std::make_shared<Group>(*st.registry);
  const std::size_t start = group->encoded.size();
  try {
    for (const FramePtr& frame : frames) frame->length = group->encoded.writeFrame(*frame);
  } catch (...) {
    group->encoded.rewind(start);
    for (const FramePtr& frame : frames) frame->length.reset();
    if (!joining) st.spareGroup = std::move(group);
    throw;
  }
  group->frames.insert(group->frames.end(), frames.begin(), frames.end());
  group->batches.push_back(Batch{frames.size(), std::move(done)});
  if (!joining) {
    st.openGroup = group;
    queueStep(&st, [st = &st, group = std::move(group)]() mutable { writeGroup(st, std::move(group)); });
  }
}

async::Future<void> StorageBackendVm::writeFrames(const std::vector<FramePtr>& frames) {
  auto written = std::make_shared<async::Promise<void>>();
  try {
    writeFramesThen(frames, [written](std::exception_ptr failure) {
      if (failure) {
        written->setError(failure);
      } else {
        written->setValue();
      }
    });
  } catch (...) {
    return async::Future<void>::failed(std::current_exception());
  }
  return written->future();
}

async::Future<void> StorageBackendVm::compact(LiveFrames liveFrames) {
  if (state_->compactionScheduled) return async::Future<void>::ready();
  state_->compactionScheduled = true;
  state_->openGroup = nullptr;
  return queueTask<void>(state_.get(), [live = std::move(liveFrames)](const std::shared_ptr<State>& s) { return compactOrTurnOff(s, live); });
}

async::Future<void> StorageBackendVm::close() {
  state_->openGroup = nullptr;
  return queueTask<void>(state_.get(), [](const std::shared_ptr<State>& s) { return closeTask(s); });
}

}  // namespace tessel

#include "store/backend/vm/reliability/power_cut_workload.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "async/event_loop.h"
#include "async/future.h"
#include "store/adapters/builtin_adapters.h"
#include "store/backend/vm/backend_manager.h"
#include "store/backend/vm/reliability/box_driver.h"
#include "store/backend/vm/reliability/workload.h"
#include "store/binary/frame_helper.h"
#include "store/box/box_impl.h"
#include "store/io/environment.h"
#include "store/tessel_impl.h"
#include "store/testing/simulated_disk.h"

namespace tessel::reliability {
namespace {

using tessel::testing::DiskError;
using tessel::testing::Metadata;
using tessel::testing::PowerCut;
using tessel::testing::SimulatedDisk;

constexpr const char* kHome = "/home/learner/Documents";

// A small key space, so that batches overwrite and delete each other's keys: #0 to #11, 'k0 to 'k3.
constexpr int kKeys = 16;

// How many tries of an open may meet injected failures before one runs without.
constexpr int kFailingOpens = 3;
Key keyAt(int index) { return index < 12 ? Key(index) : Key("k" + std::to_string(index - 12)); }

// Stands for "no value" when a box is read key by key; no workload stores it.
const Value& absent() {
  static const Value marker("\x01 absent");
  return marker;
}

std::string shortText(const Value& value) {
  std::string text = value.toString();
  return text.size() > 16 ? text.substr(0, 13) + "..." : text;
}

// One change to one key, as a frame of a batch makes it: a new value, or the key's removal.
struct Change {
  Key key;
  std::optional<Value> value;
};

void applyChange(Contents& contents, const Change& change) {
  if (change.value) {
    contents[describeKey(change.key)] = *change.value;
  } else {
    contents.erase(describeKey(change.key));
  }
}

// What a round did, in order, for the report of a violation: a request and how it ended, or a
// note. A batch also keeps the changes its frames made and what its own write answered.
struct Step {
  std::string what;
  bool isNote = false;
  bool isBatch = false;
  bool completed = false;
  std::string failure;
  enum class Written { NotAsked, Yes, No } written = Written::NotAsked;
  // Whether its write was answered only once the power had gone: then nobody could have been
  // told, and the batch was in flight at the cut, written or not.
  bool answeredAfterCut = false;
  std::vector<Change> changes;

  // Whether the box may hold it after the cut: it was written, or in flight.
  bool mayBeThere() const { return written == Written::Yes || (answeredAfterCut && written == Written::No); }

  std::string outcome() const {
    if (isNote) return "";
    if (!completed) return " -> never completed";
    std::string text = failure.empty() ? " -> ok" : " -> failed: " + failure;
    if (written == Written::Yes) text += failure.empty() ? "" : " (after its write)";
    if (isBatch && written == Written::NotAsked) text += " (changed nothing)";
    if (answeredAfterCut) text += " (answered after the power went)";
    return text;
  }
};
using StepPtr = std::shared_ptr<Step>;

StepPtr makeStep(std::string what, bool isNote = false) {
  auto step = std::make_shared<Step>();
  step->what = std::move(what);
  step->isNote = isNote;
  return step;
}

// What the simulation learns from the boxes' backends: the batch being requested, and the state
// each box's last compaction made durable, as told before the power went.
struct Observer {
  const SimulatedDisk* disk = nullptr;
  StepPtr requesting;
  std::map<std::string, Contents> compacted;
};

// The real backend, telling the batch being requested what its own write answered (the box itself
// reports a batch whose compaction failed after its write as failed, and keeps it), and what a
// compaction that ran and succeeded kept.
class RecordingBackend final : public StorageBackend {
 public:
  RecordingBackend(std::unique_ptr<StorageBackend> real, Observer* observer) : real_(std::move(real)), observer_(observer) {}

  const std::string& path() const override { return real_->path(); }
  async::Future<void> initialize(TypeRegistry& registry, Keystore& keystore) override {
    return real_->initialize(registry, keystore);
  }
  async::Future<void> writeFrames(const std::vector<FramePtr>& frames) override { return real_->writeFrames(frames); }
  void writeFramesThen(std::span<const FramePtr> frames, WriteDone done) override {
    const StepPtr batch = observer_->requesting;
    if (batch) {
      for (const FramePtr& frame : frames) {
        batch->changes.push_back(Change{frame->key, frame->deleted ? std::nullopt : std::optional<Value>(frame->value)});
      }
    }
    real_->writeFramesThen(frames, [batch, disk = observer_->disk, done = std::move(done)](std::exception_ptr failure) {
      if (batch) {
        batch->written = failure ? Step::Written::No : Step::Written::Yes;
        batch->answeredAfterCut = !disk->powered();
      }
      done(failure);
    });
  }
  bool supportsCompaction() const override { return real_->supportsCompaction(); }
  async::Future<void> compact(LiveFrames liveFrames) override {
    // The live frames are asked for only when a compaction runs.
    auto kept = std::make_shared<std::optional<Contents>>();
    const async::Future<void> compacted = real_->compact([liveFrames = std::move(liveFrames), kept] {
      std::vector<FramePtr> frames = liveFrames();
      Contents contents;
      for (const FramePtr& frame : frames) applyFrame(contents, *frame);
      *kept = std::move(contents);
      return frames;
    });
    compacted.subscribe(async::detail::requireCurrentLoop().ref(),
                        [observer = observer_, path = real_->path(), kept](const async::Future<void>& outcome) {
                          if (!outcome.hasError() && *kept && observer->disk->powered()) observer->compacted[path] = **kept;
                        });
    return compacted;
  }
  async::Future<void> close() override { return real_->close(); }

 private:
  std::unique_ptr<StorageBackend> real_;
  Observer* observer_;
};

async::Future<std::unique_ptr<StorageBackend>> recording(async::Future<std::unique_ptr<StorageBackend>> opening,
                                                         Observer* observer) {
  std::unique_ptr<StorageBackend> real = co_await opening;
  co_return std::make_unique<RecordingBackend>(std::move(real), observer);
}

class RecordingManager final : public BackendManagerInterface {
 public:
  RecordingManager(std::shared_ptr<Environment> environment, Observer* observer)
      : real_(BackendManager::select(std::move(environment))), observer_(observer) {}

  async::Future<std::unique_ptr<StorageBackend>> open(std::string name, std::string dir) override {
    return recording(real_.open(std::move(name), std::move(dir)), observer_);
  }

 private:
  BackendManager real_;
  Observer* observer_;
};

class PowerCutRun {
 public:
  PowerCutRun(std::uint64_t seed, bool injectFailures, PowerCutFigures& figures)
      : seed_(seed),
        requests_(static_cast<std::mt19937::result_type>(seed)),
        faults_(static_cast<std::mt19937::result_type>(seed >> 32) ^ 0x9E3779B9u),
        cuts_(static_cast<std::mt19937::result_type>(seed * 31 + 7)),
        injectFailures_(injectFailures),
        figures_(figures) {
    static constexpr std::size_t kPageSizes[] = {64, 512, 4096};
    pageSize_ = kPageSizes[below(requests_, 3)];
    // Half the workloads on a disk whose directories cannot be flushed, as on Windows.
    metadata_ = chance(requests_, 0.5) ? Metadata::Windows : Metadata::Posix;
    disk_ = std::make_shared<SimulatedDisk>(pageSize_, metadata_);
    disk_->failAfterEffect([this](io::Operation operation, const std::string& path) { return failsAfterEffect(operation, path); });
    observer_.disk = disk_.get();
    environment_ = std::make_shared<Environment>(Environment::Options{
        .faults = [this](io::Operation operation, const std::string& path) { maybeFail(operation, path); },
        .files = disk_,
        .onLoop = true,
        .console =
            [this](std::string_view line) {
              if (line == "Recovering corrupted box.") ++figures_.recoveries;
              note(std::string(line));
            },
        // A fixed time: the copies of damaged tails get the same names in every run of a seed
        // (the first one its name, the next ones that name with a suffix).
        .clock = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1797596730)); }});
    registerBuiltinAdapters(registry_);
    const int boxes = 2 + below(requests_, 2);
    for (int b = 0; b < boxes; ++b) names_.push_back("box" + std::to_string(b));
    models_.resize(names_.size());
  }

  // Answers the report of the first violation, or "".
  std::string run(int cuts) {
    ++figures_.workloads;
    if (!openAll(false)) return report();
    for (cut_ = 1; cut_ <= cuts; ++cut_) {
      log_.clear();
      runRound();
      if (!cutAndRestart() || !openAll(true)) return report();
    }
    return "";
  }

 private:
  static int below(std::mt19937& random, int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
  static bool chance(std::mt19937& random, double p) { return std::bernoulli_distribution(p)(random); }

  StepPtr note(std::string what) {
    StepPtr step = makeStep(std::move(what), true);
    log_.push_back(step);
    return step;
  }

  bool violation(std::string what) {
    violation_ = std::move(what);
    ++figures_.violations;
    return false;
  }

  // Failures of file operations while a round runs: a disk that fills up, a rename that a
  // scanner holding the file refuses, a flush that fails. A failure is often followed by
  // another, as a full disk fails the clean-up after a write too.
  void maybeFail(io::Operation operation, const std::string& path) {
    if (!faultsOn_) return;
    double p = 0.03;
    switch (operation) {
      case io::Operation::Write:
      case io::Operation::Overwrite:
      case io::Operation::Sync:
      case io::Operation::SyncDirectory:
      case io::Operation::Size:
        p = 0.08;
        break;
      case io::Operation::Truncate:
      case io::Operation::Rename:
        p = 0.15;
        break;
      default:
        break;
    }
    if (lastFailed_) p = std::max(p, 0.4);
    lastFailed_ = chance(faults_, p);
    if (!lastFailed_) return;
    ++figures_.injectedFailures;
    throw DiskError(std::errc::io_error, operation, path, std::string("injected ") + testing::operationName(operation) + " failure:");
  }

  // Operations that take effect and report a failure all the same: a rename a network file
  // system made but answered "no such file", a close or a flush that reports a write-back that
  // failed (whose data is then lost to a cut).
  bool failsAfterEffect(io::Operation operation, const std::string& path) {
    if (!faultsOn_) return false;
    double p = 0;
    switch (operation) {
      case io::Operation::Rename:
        p = 0.1;
        break;
      case io::Operation::Close:
      case io::Operation::Sync:
        p = 0.04;
        break;
      default:
        return false;
    }
    if (!chance(faults_, p)) return false;
    ++figures_.injectedFailures;
    // A write-back of a box file that failed loses what the box acknowledged since its last flush
    // even to a crash: the store was told only afterwards.
    if (operation != io::Operation::Rename) {
      for (std::size_t b = 0; b < names_.size(); ++b) {
        if (path == boxPath(b)) models_[b].writeBackLost = true;
      }
    }
    return true;
  }

  // Tracks an operation to its end.
  void track(const async::Future<void>& done, const StepPtr& step) {
    ++outstanding_;
    done.subscribe(loop_.ref(), [this, step](const async::Future<void>& outcome) {
      --outstanding_;
      step->completed = true;
      if (outcome.hasError()) step->failure = failureOf(outcome.error());
    });
  }

  Value randomValueOfAnySize() {
    if (below(requests_, 6) != 0) return randomValue(requests_);
    // Large enough to span pages.
    return Value(std::string(static_cast<std::size_t>(100 + below(requests_, 700)), static_cast<char>('a' + below(requests_, 26))));
  }

  void issue(std::size_t b) {
    BoxImpl& box = *boxes_[b];
    const int kind = below(requests_, 20);
    StepPtr step = makeStep(names_[b] + " ");
    log_.push_back(step);
    if (kind >= 18) {
      step->what += "compact";
      track(box.compact(), step);
      return;
    }
    step->isBatch = true;
    observer_.requesting = step;
    async::Future<void> done;
    if (kind < 9) {
      const Key key = keyAt(below(requests_, kKeys));
      Value value = randomValueOfAnySize();
      step->what += "put " + describeKey(key) + " = " + shortText(value);
      done = box.put(key, std::move(value));
    } else if (kind < 12) {
      std::vector<std::pair<Key, Value>> entries;
      step->what += "putAll";
      for (int i = 2 + below(requests_, 3); i > 0; --i) {
        entries.emplace_back(keyAt(below(requests_, kKeys)), randomValueOfAnySize());
        step->what += " " + describeKey(entries.back().first) + " = " + shortText(entries.back().second);
      }
      done = box.putAll(std::move(entries));
    } else if (kind < 16) {
      const Key key = keyAt(below(requests_, kKeys));
      step->what += "delete " + describeKey(key);
      done = box.delete_(key);
    } else {
      std::vector<Key> keys;
      step->what += "deleteAll";
      for (int i = 2 + below(requests_, 3); i > 0; --i) {
        keys.push_back(keyAt(below(requests_, kKeys)));
        step->what += " " + describeKey(keys.back());
      }
      done = box.deleteAll(std::move(keys));
    }
    observer_.requesting = nullptr;
    models_[b].batches.push_back(step);
    ++figures_.batches;
    track(done, step);
  }

  // Requests run over the boxes, several in flight at a time; the power goes at a random
  // operation, or after the round, when the boxes are idle (sometimes closed).
  void runRound() {
    for (std::size_t b = 0; b < boxes_.size(); ++b) {
      std::string keys;
      for (const auto& [key, value] : models_[b].base) keys += " " + key;
      note(names_[b] + " holds {" + keys + " }");
    }
    const int steps = 4 + below(requests_, 21);
    if (chance(cuts_, 0.6)) {
      const long at = 1 + below(cuts_, steps * 4);
      disk_->cutPowerAfter(at);
      note("the power is to go at the round's file operation " + std::to_string(at));
    }
    faultsOn_ = injectFailures_;
    for (int i = 0; i < steps; ++i) {
      issue(static_cast<std::size_t>(below(requests_, static_cast<int>(boxes_.size()))));
      if (below(requests_, 3) == 0) loop_.runUntilIdle();
    }
    loop_.runUntilIdle();
    if (disk_->powered() && below(requests_, 4) == 0) {
      StepPtr step = makeStep("close the store");
      log_.push_back(step);
      track(store_->close(), step);
      loop_.runUntilIdle();
    }
    faultsOn_ = false;
    lastFailed_ = false;
  }

  // What any power cut leaves of a box: its durable box file, else its durable compaction file
  // (which an open restores), else nothing. Unknown when those bytes do not decode.
  // Where the store puts a box's files: joined with the platform's separator.
  static std::string fileOf(const std::string& name, const char* ending) {
    return std::string(kHome) + BackendManager::select().separator() + name + ending;
  }
  std::string boxPath(std::size_t b) const { return fileOf(names_[b], ".tessel"); }

  std::optional<Contents> durableContents(const std::string& name) {
    std::optional<Bytes> bytes = disk_->durableContent(fileOf(name, ".tessel"));
    if (!bytes) bytes = disk_->durableContent(fileOf(name, ".tesselc"));
    if (!bytes) return Contents{};
    std::vector<FramePtr> frames;
    try {
      FrameHelper::framesFromBytes(*bytes, registry_, frames);
    } catch (...) {
      return std::nullopt;
    }
    Contents contents;
    for (const FramePtr& frame : frames) applyFrame(contents, *frame);
    return contents;
  }

  bool cutAndRestart() {
    if (disk_->powered()) {
      disk_->cutPower();
      note("the power goes while the boxes are idle");
    } else {
      note("the power went at " + (disk_->lostAt().empty() ? std::string("a cut between operations") : disk_->lostAt()));
    }
    if (outstanding_ != 0) {
      return violation(std::to_string(outstanding_) + " requests never completed, although every file operation did");
    }
    for (std::size_t b = 0; b < names_.size(); ++b) {
      models_[b].durable = durableContents(names_[b]);
      const auto compacted = observer_.compacted.find(boxPath(b));
      if (compacted != observer_.compacted.end()) models_[b].compacted = compacted->second;
    }
    boxes_.clear();
    store_.reset();
    loop_.runUntilIdle();
    // Now and then the process ends instead (a crash, or the learner's kill): the system keeps
    // every change, flushed or not, and every batch acknowledged before must be there.
    crashed_ = chance(cuts_, 0.2);
    if (crashed_) {
      const SimulatedDisk::Kept kept = disk_->restart([](std::size_t, std::size_t) { return true; });
      note("the process ended rather than the power: all " + std::to_string(kept.changes) + " unflushed changes are kept");
    } else {
      const PowerCut mode = chance(cuts_, 0.5) ? PowerCut::KeepPrefix : PowerCut::KeepRandomPages;
      const SimulatedDisk::Kept kept = disk_->restart(SimulatedDisk::keeping(mode, cuts_));
      note("restart keeping " + std::string(mode == PowerCut::KeepPrefix ? "a prefix" : "random pages") +
           " of the unflushed changes: " + std::to_string(kept.kept) + " of " + std::to_string(kept.changes));
    }
    ++figures_.cuts;
    return true;
  }

  Contents contentsOf(const Box& box) const {
    Contents contents;
    for (int i = 0; i < kKeys; ++i) {
      const Key key = keyAt(i);
      Value value = box.get(key, absent());
      if (!(value == absent())) contents[describeKey(key)] = std::move(value);
    }
    return contents;
  }

  // A new store opens every box; after a cut each must hold what the cut may leave.
  bool openAll(bool afterCut) {
    store_ = std::make_unique<TesselImpl>([environment = environment_, observer = &observer_] {
      return std::make_shared<RecordingManager>(environment, observer);
    });
    store_->init(kHome);
    boxes_.clear();
    observer_.compacted.clear();
    for (std::size_t b = 0; b < names_.size(); ++b) {
      // Opens and the recoveries they make fail as the round's operations do, and are tried
      // again at once, as the learner's next start would; the last try runs without failures.
      async::Future<std::shared_ptr<Box>> opening;
      for (int attempt = 0;; ++attempt) {
        faultsOn_ = injectFailures_ && attempt < kFailingOpens;
        opening = store_->openBox(names_[b]);
        loop_.runUntilIdle();
        faultsOn_ = false;
        lastFailed_ = false;
        if (!opening.isReady()) return violation(names_[b] + ": its open never completed");
        if (!opening.hasError()) break;
        if (attempt == kFailingOpens) return violation(names_[b] + " does not open: " + failureOf(opening.error()));
        note(names_[b] + " does not open: " + failureOf(opening.error()));
      }
      auto box = std::dynamic_pointer_cast<BoxImpl>(opening.get());
      Contents loaded = contentsOf(*box);
      if (box->length() != loaded.size()) return violation(names_[b] + " holds keys that were never put");
      if (afterCut && !check(b, loaded)) return false;
      models_[b] = Model{std::move(loaded), {}, {}, {}, false};
      boxes_.push_back(std::move(box));
    }
    return true;
  }

  // The states a box may be in after a cut: its state at the start of the round, then after
  // each of its batches that may be there, in request order. (The batches in flight at the cut
  // are the last ones, as a box answers its batches in request order.)
  std::vector<Contents> prefixStates(const std::size_t b) const {
    std::vector<Contents> states{models_[b].base};
    for (const StepPtr& batch : models_[b].batches) {
      if (!batch->mayBeThere()) continue;
      Contents next = states.back();
      for (const Change& change : batch->changes) applyChange(next, change);
      states.push_back(std::move(next));
    }
    return states;
  }

  // After a cut: the box holds a state of prefixStates, and no earlier one than what was durable
  // (what the disk held durably at the cut, and what the last compaction told of before the cut
  // kept: both must be prefix states themselves).
  bool check(std::size_t b, const Contents& loaded) {
    const std::vector<Contents> states = prefixStates(b);
    std::size_t floor = 0;
    std::string floorWhat = "nothing";
    const auto atLeast = [&](const std::optional<Contents>& durable, const std::string& what) {
      if (!durable) return true;
      const auto at = static_cast<std::size_t>(std::find(states.begin(), states.end(), *durable) - states.begin());
      if (at == states.size()) {
        return violation(names_[b] + ": " + what + " is no prefix of its written batches: " + diagnose(b, states, *durable));
      }
      if (at > floor) {
        floor = at;
        floorWhat = what;
      }
      return true;
    };
    if (!atLeast(models_[b].durable, "what the disk held durably at the cut") ||
        !atLeast(models_[b].compacted, "what its last compaction kept")) {
      return false;
    }
    if (crashed_ && !models_[b].writeBackLost) {
      // Up to the last batch acknowledged before the end: the ones after it were in flight.
      std::size_t state = 0;
      for (const StepPtr& batch : models_[b].batches) {
        if (!batch->mayBeThere()) continue;
        ++state;
        if (!batch->answeredAfterCut && state > floor) {
          floor = state;
          floorWhat = "what it acknowledged before the process ended";
        }
      }
    }
    const auto held = std::find(states.rbegin(), states.rend(), loaded);
    if (held == states.rend()) {
      return violation(names_[b] + " holds no prefix of its written batches: " + diagnose(b, states, loaded));
    }
    const auto written = static_cast<std::size_t>(states.rend() - held) - 1;
    if (written < floor) {
      return violation(names_[b] + " lost what was durable: it holds its first " + std::to_string(written) +
                       " written batches of the round, " + floorWhat + " held " + std::to_string(floor));
    }
    return true;
  }

  // Why `found` is no prefix state: a failed batch that is there, a written one half there, or
  // the nearest prefix and how it differs.
  std::string diagnose(std::size_t b, const std::vector<Contents>& states, const Contents& found) const {
    std::size_t written = 0;
    for (const StepPtr& batch : models_[b].batches) {
      const std::size_t frames = batch->changes.size();
      if (batch->mayBeThere()) {
        Contents partial = states[written];
        for (std::size_t m = 1; m < frames; ++m) {
          applyChange(partial, batch->changes[m - 1]);
          if (partial == found) {
            return "the written batch \"" + batch->what + "\" is half there (" + std::to_string(m) + " of its " +
                   std::to_string(frames) + " frames)";
          }
        }
        ++written;
        continue;
      }
      for (std::size_t k = 0; k <= written; ++k) {
        Contents partial = states[k];
        for (std::size_t m = 1; m <= frames; ++m) {
          applyChange(partial, batch->changes[m - 1]);
          if (partial == found) {
            return "the failed batch \"" + batch->what + "\" is there (" + std::to_string(m) + " of its " +
                   std::to_string(frames) + " frames) after " + std::to_string(k) + " written batches";
          }
        }
      }
    }
    std::size_t nearest = 0;
    std::vector<std::string> nearestDiffs;
    for (std::size_t k = 0; k < states.size(); ++k) {
      std::vector<std::string> diffs;
      for (const auto& [key, value] : states[k]) {
        const auto there = found.find(key);
        if (there == found.end()) {
          diffs.push_back(key + " is missing (expected " + shortText(value) + ")");
        } else if (!(there->second == value)) {
          diffs.push_back(key + " holds " + shortText(there->second) + " (expected " + shortText(value) + ")");
        }
      }
      for (const auto& [key, value] : found) {
        if (states[k].count(key) == 0) diffs.push_back(key + " holds " + shortText(value) + " (expected nothing)");
      }
      if (k == 0 || diffs.size() < nearestDiffs.size()) {
        nearest = k;
        nearestDiffs = std::move(diffs);
      }
    }
    std::string text = "nearest is after " + std::to_string(nearest) + " written batches, where";
    for (std::size_t i = 0; i < nearestDiffs.size() && i < 4; ++i) text += (i ? ", " : " ") + nearestDiffs[i];
    return text;
  }

  std::string report() const {
    std::ostringstream out;
    out << "workload seed " << seed_ << (injectFailures_ ? ", failures injected" : ", no failures injected") << ", pages of "
        << pageSize_ << " bytes, " << (metadata_ == Metadata::Windows ? "directories not flushed" : "directories flushed")
        << ", boxes";
    for (const std::string& name : names_) out << " " << name;
    out << ", cut " << cut_ << ":\n";
    for (const StepPtr& step : log_) out << "  " << step->what << step->outcome() << "\n";
    out << "  VIOLATION: " << violation_ << "\n";
    return out.str();
  }

  struct Model {
    Contents base;
    std::vector<StepPtr> batches;
    // What the disk held durably at the last cut; unknown when it did not decode.
    std::optional<Contents> durable;
    // What the box's last compaction that was told of before the cut kept, if any.
    std::optional<Contents> compacted;
    // Whether a write-back of its box file was reported failed in the round.
    bool writeBackLost = false;
  };

  const std::uint64_t seed_;
  std::mt19937 requests_;
  std::mt19937 faults_;
  std::mt19937 cuts_;
  const bool injectFailures_;
  PowerCutFigures& figures_;
  std::size_t pageSize_ = 0;
  Metadata metadata_ = Metadata::Posix;
  bool faultsOn_ = false;
  // Whether the last cut was the process's end rather than the power's.
  bool crashed_ = false;
  bool lastFailed_ = false;
  int cut_ = 0;
  long outstanding_ = 0;
  std::vector<std::string> names_;
  std::vector<Model> models_;
  std::vector<StepPtr> log_;
  std::string violation_;
  TypeRegistryImpl registry_;
  async::EventLoop loop_;
  std::shared_ptr<SimulatedDisk> disk_;
  std::shared_ptr<Environment> environment_;
  Observer observer_;
  std::unique_ptr<TesselImpl> store_;
  std::vector<std::shared_ptr<BoxImpl>> boxes_;
};

}  // namespace

std::string runPowerCutWorkload(std::uint64_t seed, bool injectFailures, int cuts, PowerCutFigures& figures) {
  return PowerCutRun(seed, injectFailures, figures).run(cuts);
}

}  // namespace tessel::reliability

// Tessel against LevelDB, SQLite and LMDB, side by side in one run, on the workloads a box
// sees: awaited single puts, puts issued together and awaited together (an import), batches,
// random gets, opening (loading) a box and compacting a box with half its frames dead. After
// Google Benchmark's own table it prints each peer's time and Tessel's time as a ratio of it
// (below 1.0 means Tessel is faster), then the store's goals with their figures: beside the
// awaited puts, the floor of one write() plus the hand-over to a worker and back per put; beside
// the open throughput, this machine's page-cache read speed of the same box file (and with the
// CRC-32 over it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "store/backend/vm/bench/compaction_memory.h"
#include "store/backend/vm/bench/engine.h"
#include "store/crypto/crc32.h"
#include "store/io/file.h"

namespace tessel::bench {
namespace {

constexpr std::size_t kEntries = 100000;
constexpr std::size_t kValueBytes = 100;
constexpr std::size_t kBatch = 1000;
constexpr int kOpenRounds = 5;

using Factory = std::unique_ptr<Engine> (*)();

struct EngineInfo {
  const char* name;
  Factory make;
};

const EngineInfo kEngines[] = {
    {"Tessel", makeTesselEngine},
    {"LevelDB", makeLevelDbEngine},
    {"SQLite", makeSqliteEngine},
    {"LMDB", makeLmdbEngine},
};

// 100k entries with distinct keys in random order and random 100-byte values.
const std::vector<Entry>& entries() {
  static const std::vector<Entry> all = [] {
    std::mt19937 random(42);
    std::vector<std::uint32_t> keys(kEntries);
    for (std::size_t i = 0; i < kEntries; ++i) keys[i] = static_cast<std::uint32_t>(i);
    std::shuffle(keys.begin(), keys.end(), random);
    std::vector<Entry> out;
    out.reserve(kEntries);
    for (std::uint32_t k : keys) {
      std::string value(kValueBytes, '\0');
      for (char& c : value) c = static_cast<char>(random());
      out.emplace_back(k, std::move(value));
    }
    return out;
  }();
  return all;
}

std::vector<std::uint32_t> randomKeys() {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::uint32_t> key(0, kEntries - 1);
  std::vector<std::uint32_t> keys(kEntries);
  for (auto& k : keys) k = key(random);
  return keys;
}

// A fresh directory per benchmark run, removed afterwards.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    static int counter = 0;
    path_ = (std::filesystem::temp_directory_path() /
             ("tessel-bench-" + std::to_string(std::random_device{}()) + "-" + std::to_string(counter++)))
                .string();
    std::filesystem::create_directories(path_);
  }
  ~ScratchDirectory() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Bytes per second of one whole read of the box file (alone, and plus CRC-32 over it), measured
// on the file Tessel's open benchmark loads.
double gReadBytesPerSecond = 0;
double gReadCrcBytesPerSecond = 0;
double gTesselBoxBytes = 0;
// Seconds of kEntries writes of one put's frame, each handed to a worker and awaited.
double gPutFloorSeconds = 0;
// The size of the frame of one benchmark put: length, integer key, tag, byte count, 100 bytes,
// checksum.
constexpr std::size_t kPutFrameBytes = 4 + 5 + 1 + 4 + kValueBytes + 4;

void benchPuts(benchmark::State& state, Factory make) {
  ScratchDirectory dir;
  auto engine = make();
  engine->open(dir.path());
  for (auto _ : state) engine->putEach(entries());
  engine->close();
  state.SetItemsProcessed(static_cast<std::int64_t>(kEntries));
  if (engine->name() == "Tessel") gPutFloorSeconds = writeAndHandOverSeconds(dir.path(), kEntries, kPutFrameBytes);
}

void benchPipelined(benchmark::State& state, Factory make) {
  ScratchDirectory dir;
  auto engine = make();
  engine->open(dir.path());
  for (auto _ : state) engine->putPipelined(entries());
  engine->close();
  state.SetItemsProcessed(static_cast<std::int64_t>(kEntries));
}

void benchBatches(benchmark::State& state, Factory make) {
  ScratchDirectory dir;
  auto engine = make();
  engine->open(dir.path());
  for (auto _ : state) engine->putBatches(entries(), kBatch);
  engine->close();
  state.SetItemsProcessed(static_cast<std::int64_t>(kEntries));
}

void benchGets(benchmark::State& state, Factory make) {
  ScratchDirectory dir;
  auto engine = make();
  engine->open(dir.path());
  engine->putBatches(entries(), kBatch);
  const std::vector<std::uint32_t> keys = randomKeys();
  std::size_t found = 0;
  for (auto _ : state) found = engine->getEach(keys);
  if (found != kEntries * kValueBytes) state.SkipWithError("gets missed values");
  engine->close();
  state.SetItemsProcessed(static_cast<std::int64_t>(kEntries));
}

void benchOpen(benchmark::State& state, Factory make) {
  ScratchDirectory dir;
  auto engine = make();
  engine->open(dir.path());
  engine->putBatches(entries(), kBatch);
  engine->close();
  const std::int64_t bytes = engine->diskBytes(dir.path());
  const std::vector<std::uint32_t> one = {entries().front().first};
  for (auto _ : state) {
    // The best of a few opens, as for the read+CRC limit below: one open lasts a fraction of a
    // second, at the mercy of whatever else the machine does meanwhile. Opening counts until the
    // first value can be read; closing is not counted.
    double best = std::numeric_limits<double>::infinity();
    for (int round = 0; round < kOpenRounds; ++round) {
      const auto start = std::chrono::steady_clock::now();
      engine->open(dir.path());
      if (engine->getEach(one) != kValueBytes) state.SkipWithError("open lost a value");
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      best = std::min(best, took.count());
      engine->close();
    }
    state.SetIterationTime(best);
  }
  state.SetBytesProcessed(bytes);
  if (engine->name() == "Tessel") {
    gTesselBoxBytes = static_cast<double>(bytes);
    const std::string box = dir.path() + "/bench.tessel";
    for (bool crc : {false, true}) {
      double best = 0;
      for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const Bytes content = io::readWholeFile(box);
        if (crc) benchmark::DoNotOptimize(Crc32::compute(content.data(), 0, content.size()));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::max(best, static_cast<double>(content.size()) / took.count());
      }
      (crc ? gReadCrcBytesPerSecond : gReadBytesPerSecond) = best;
    }
  }
}

void benchCompact(benchmark::State& state, Factory make) {
  ScratchDirectory dir;
  auto engine = make();
  std::vector<Entry> half(entries().begin(), entries().begin() + kEntries / 2);
  engine->writeTwice(dir.path(), half);
  engine->open(dir.path());
  const std::int64_t before = engine->diskBytes(dir.path());
  for (auto _ : state) engine->compact();
  const std::int64_t after = engine->diskBytes(dir.path());
  engine->close();
  state.counters["MB_before"] = static_cast<double>(before) / 1e6;
  state.counters["MB_after"] = static_cast<double>(after) / 1e6;
  state.SetItemsProcessed(static_cast<std::int64_t>(kEntries));
}

struct WorkloadInfo {
  const char* name;
  const char* description;
  void (*run)(benchmark::State&, Factory);
};

const WorkloadInfo kWorkloads[] = {
    {"puts", "100k puts of 100 bytes, each awaited", benchPuts},
    {"pipelined", "100k puts issued together, then awaited", benchPipelined},
    {"batches", "100 batches of 1000 puts", benchBatches},
    {"gets", "100k random gets", benchGets},
    {"open", "open a 100k-entry store", benchOpen},
    {"compact", "compact, half the frames dead", benchCompact},
};

// Google Benchmark's console output, plus the times it reports, for the comparison table.
class ComparingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) seconds_[run.benchmark_name()] = run.GetAdjustedRealTime() / 1e3;
    ConsoleReporter::ReportRuns(runs);
  }

  void printComparison() const {
    std::printf("\nSide by side (milliseconds; in brackets Tessel's time divided by the peer's, below 1.0 means Tessel is faster)\n");
    std::printf("%-42s %10s", "workload", "Tessel");
    for (std::size_t e = 1; e < std::size(kEngines); ++e) std::printf(" %10s %8s", kEngines[e].name, "");
    std::printf("\n");
    for (const WorkloadInfo& w : kWorkloads) {
      const double tessel = timeOf(w.name, "Tessel");
      std::printf("%-42s %10.1f", w.description, tessel * 1e3);
      for (std::size_t e = 1; e < std::size(kEngines); ++e) {
        const double peer = timeOf(w.name, kEngines[e].name);
        std::printf(" %10.1f (%5.2fx)", peer * 1e3, peer > 0 ? tessel / peer : 0.0);
      }
      std::printf("\n");
    }
    const double puts = timeOf("puts", "Tessel");
    const double pipelined = timeOf("pipelined", "Tessel");
    const double batches = timeOf("batches", "Tessel");
    const double open = timeOf("open", "Tessel");
    const double levelDbPuts = timeOf("puts", "LevelDB");
    const double levelDbBatches = timeOf("batches", "LevelDB");
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("\nGoals (Tessel beside LevelDB)\n");
    std::printf("  pipelined puts:       %8.1f ms, %.2fx LevelDB's 100k puts (goal: at most 0.5x)\n", pipelined * 1e3,
                ratio(pipelined, levelDbPuts));
    std::printf("  awaited single puts:  %8.1f ms, %.2fx LevelDB (goal: at most 2.0x); floor of one write() of the frame plus\n"
                "                        the hand-over to a worker and back, per put: %.1f ms\n",
                puts * 1e3, ratio(puts, levelDbPuts), gPutFloorSeconds * 1e3);
    std::printf("  100 batches of 1000:  %8.1f ms, %.2fx LevelDB (goal: at most 1.5x)\n", batches * 1e3,
                ratio(batches, levelDbBatches));
    if (open > 0) {
      std::printf("  open a %.1f MB box:   %8.0f MB/s (goal: at least 250 MB/s); page-cache read of the file %.0f MB/s, with\n"
                  "                        CRC-32 over it %.0f MB/s\n",
                  gTesselBoxBytes / 1e6, gTesselBoxBytes / open / 1e6, gReadBytesPerSecond / 1e6, gReadCrcBytesPerSecond / 1e6);
    }
  }

 private:
  double timeOf(const std::string& workload, const std::string& engine) const {
    for (const char* clock : {"/iterations:1/real_time", "/iterations:1/manual_time"}) {
      const auto it = seconds_.find(workload + "/" + engine + clock);
      if (it != seconds_.end()) return it->second;
    }
    return 0;
  }
  std::map<std::string, double> seconds_;
};

}  // namespace
}  // namespace tessel::bench

int main(int argc, char** argv) {
  using namespace tessel::bench;
  for (const WorkloadInfo& w : kWorkloads) {
    for (const EngineInfo& e : kEngines) {
      benchmark::internal::Benchmark* b =
          benchmark::RegisterBenchmark((std::string(w.name) + "/" + e.name).c_str(), w.run, e.make)
              ->Iterations(1)
              ->Unit(benchmark::kMillisecond);
      if (w.run == benchOpen) {
        b->UseManualTime();
      } else {
        b->UseRealTime();
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  // Made before any benchmark runs, so that no engine's figure includes making them.
  entries();
  ComparingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printComparison();
  // With the compactions, and in a full run: a gigabyte to write is not worth it for a run of
  // other workloads, and would be all a profile of them showed.
  const std::string filter = benchmark::GetBenchmarkFilter();
  if (filter.empty() || filter == "all" || filter == "." || filter.find("compact") != std::string::npos) {
    // Dead frames are passed over, not read: the compaction's memory is bounded by what it keeps.
    ScratchDirectory dir;
    const CompactionMemory memory = measureCompactionMemory(dir.path(), std::size_t{1} << 30);
    std::printf("  compaction memory:    a %.0f MB box of dead frames between 3 live ones compacted in %.2f s; the peak\n"
                "                        resident set rose %.1f MB above the resident set (goal: bounded by what it keeps)\n",
                memory.boxBytes / 1e6, memory.seconds, memory.peakGrowthBytes / 1e6);
  }
  benchmark::Shutdown();
  return 0;
}

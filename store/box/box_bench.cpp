// Box reads and in-memory writes at 100k keys: `get` hit and miss, and `put`.
//
// The box runs on the in-memory test backend, so `put` measures the box's own work (frame,
// transaction, index) plus the loop round trip of its completion, not a file system.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "async/event_loop.h"
#include "store/tessel_impl.h"
#include "store/testing/memory_backend.h"

namespace tessel {
namespace {

constexpr std::int64_t kKeys = 100000;

struct OpenBox {
  OpenBox()
      : disk(std::make_shared<testing::MemoryDisk>()),
        store([disk = disk] { return std::make_shared<testing::MemoryBackendManager>(disk); }) {
    store.init("/bench");
    auto opened = store.openBox("bench");
    loop.runUntilIdle();
    box = opened.get();
  }

  void fill() {
    std::vector<std::pair<Key, Value>> entries;
    entries.reserve(kKeys);
    for (std::int64_t k = 0; k < kKeys; ++k) entries.emplace_back(k, k);
    auto done = box->putAll(std::move(entries));
    loop.runUntilIdle();
    done.get();
  }

  async::EventLoop loop;
  std::shared_ptr<testing::MemoryDisk> disk;
  TesselImpl store;
  std::shared_ptr<Box> box;
};

// Keys visited in a scattered order, so that lookups do not walk the index in sequence.
std::int64_t scattered(std::int64_t i) { return (i * 7919) % kKeys; }

void BM_BoxGetHit(benchmark::State& state) {
  OpenBox open;
  open.fill();
  std::int64_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(open.box->get(scattered(i)));
    if (++i == kKeys) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BoxGetHit);

void BM_BoxGetMiss(benchmark::State& state) {
  OpenBox open;
  open.fill();
  std::int64_t i = 0;
  for (auto _ : state) {
    // Misses between and beyond the stored keys.
    benchmark::DoNotOptimize(open.box->get(kKeys + scattered(i)));
    if (++i == kKeys) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BoxGetMiss);

void BM_BoxPut(benchmark::State& state) {
  OpenBox open;
  open.fill();
  std::int64_t i = 0;
  for (auto _ : state) {
    auto done = open.box->put(scattered(i), i);
    open.loop.runUntilIdle();
    benchmark::DoNotOptimize(done.isReady());
    if (++i == kKeys) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BoxPut);

}  // namespace
}  // namespace tessel

BENCHMARK_MAIN();

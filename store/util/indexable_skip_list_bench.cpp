// Skip-list insert and lookup at box sizes, with the keys and comparator a box uses.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "store/binary/frame.h"
#include "store/box/default_key_comparator.h"
#include "store/util/indexable_skip_list.h"

namespace tessel {
namespace {

using Index = IndexableSkipList<Key, FramePtr, KeyComparator>;

// Keys are the distinct integers 0 to n-1, so every insert adds a node instead of replacing a
// value. The fixed seed repeats the same shuffled order from run to run.
std::vector<Key> shuffledIntKeys(std::int64_t n) {
  std::vector<Key> keys;
  keys.reserve(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) keys.emplace_back(i);
  std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
  return keys;
}

void BM_SkipListInsert(benchmark::State& state) {
  const std::vector<Key> keys = shuffledIntKeys(state.range(0));
  // One frame serves all entries, so building frames stays out of the timed loop.
  const FramePtr frame = std::make_shared<Frame>(0, 0);
  for (auto _ : state) {
    // A fresh index per iteration is needed because a filled one would only replace values. Its
    // seeding and the freeing of its nodes are therefore timed too.
    Index index(defaultKeyComparator);
    for (const Key& key : keys) index.insert(key, frame);
    benchmark::DoNotOptimize(index.length());
  }
  // The item rate counts single inserts, while the reported time is for a whole build of 1000 or
  // 100000 keys.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SkipListInsert)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SkipListLookup(benchmark::State& state) {
  const std::vector<Key> keys = shuffledIntKeys(state.range(0));
  Index index(defaultKeyComparator);
  const FramePtr frame = std::make_shared<Frame>(0, 0);
  for (const Key& key : keys) index.insert(key, frame);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.get(keys[i]));
    // Wrapping by comparison keeps a division out of the timed loop.
    if (++i == keys.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SkipListLookup)->Arg(1000)->Arg(100000);

void BM_SkipListLookupStringKeys(benchmark::State& state) {
  std::vector<Key> keys;
  // Keys share a nine-character prefix, so two of them differ only after it.
  for (std::int64_t i = 0; i < state.range(0); ++i) keys.emplace_back("sentence-" + std::to_string(i));
  std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
  Index index(defaultKeyComparator);
  const FramePtr frame = std::make_shared<Frame>(0, 0);
  for (const Key& key : keys) index.insert(key, frame);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.get(keys[i]));
    if (++i == keys.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SkipListLookupStringKeys)->Arg(100000);

}  // namespace
}  // namespace tessel

BENCHMARK_MAIN();

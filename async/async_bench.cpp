// Figures for the event loop and futures: the cost the store and the toolkit pay per step.
#include <benchmark/benchmark.h>

#include <thread>

#include "async/event_loop.h"
#include "async/future.h"

namespace async {
namespace {

void BM_PostAndRunOneTask(benchmark::State& state) {
  EventLoop loop;
  int counter = 0;
  for (auto _ : state) {
    loop.post([&counter] { ++counter; });
    loop.runUntilIdle();
  }
  benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_PostAndRunOneTask);

void BM_PostAndRunBatchOf1000(benchmark::State& state) {
  EventLoop loop;
  int counter = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) loop.post([&counter] { ++counter; });
    loop.runUntilIdle();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_PostAndRunBatchOf1000);

Future<long> awaitReady(const Future<int>& ready, long rounds) {
  long sum = 0;
  for (long i = 0; i < rounds; ++i) sum += co_await ready;
  co_return sum;
}

// The per-await cost of co_await on a future that has already completed.
void BM_AwaitCompletedFuture(benchmark::State& state) {
  EventLoop loop;
  const Future<int> ready = Future<int>::ready(1);
  constexpr long kRounds = 1000;
  for (auto _ : state) {
    Future<long> f = awaitReady(ready, kRounds);
    benchmark::DoNotOptimize(f.get());
  }
  state.SetItemsProcessed(state.iterations() * kRounds);
}
BENCHMARK(BM_AwaitCompletedFuture);

// A promise completed on another thread, awaited on the loop: the round trip the offload makes.
void BM_CompleteFutureAcrossThreads(benchmark::State& state) {
  EventLoop loop;
  for (auto _ : state) {
    Promise<int> p;
    Future<int> f = p.future();
    auto consumer = [](Future<int> in) -> Future<int> { co_return co_await in; };
    Future<int> out = consumer(f);
    std::thread producer([&p] { p.setValue(1); });
    while (!out.isReady()) loop.runUntilIdle();
    producer.join();
    benchmark::DoNotOptimize(out.get());
  }
}
BENCHMARK(BM_CompleteFutureAcrossThreads);

}  // namespace
}  // namespace async

BENCHMARK_MAIN();

// Figures for the event loop and futures: the cost the store and the toolkit pay per step.
#include <benchmark/benchmark.h>

#include "async/event_loop.h"
#include "async/future.h"
#include "async/offload.h"
#include "async/worker_pool.h"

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

// A promise completed on a worker thread, awaited on the loop: the hand-over every offloaded
// file operation makes (worker completes, the loop wakes and resumes the awaiter).
void BM_CompleteFutureAcrossThreads(benchmark::State& state) {
  EventLoop loop;
  WorkerPool pool(1);
  for (auto _ : state) {
    Promise<int> p;
    auto consumer = [](Future<int> in, EventLoop& l) -> Future<int> {
      int v = co_await in;
      l.stop();
      co_return v;
    };
    Future<int> out = consumer(p.future(), loop);
    pool.submit([p = std::move(p)]() mutable { p.setValue(1); });
    loop.run();
    benchmark::DoNotOptimize(out.get());
  }
}
BENCHMARK(BM_CompleteFutureAcrossThreads);

Future<void> offloadInTurn(WorkerPool* pool, int rounds, EventLoop* loop) {
  for (int i = 0; i < rounds; ++i) {
    const Future<int> job = offload([] { return 1; }, *pool);
    co_await job;
  }
  loop->stop();
}

// One awaited offload after another, as a box's writes go: each round is a hand-over to a worker
// and back while the loop waits for work it knows is in flight.
void BM_OffloadRoundTrip(benchmark::State& state) {
  EventLoop loop;
  WorkerPool pool(2);
  constexpr int kRounds = 1000;
  for (auto _ : state) {
    Future<void> done = offloadInTurn(&pool, kRounds, &loop);
    loop.run();
    done.get();
  }
  state.SetItemsProcessed(state.iterations() * kRounds);
}
BENCHMARK(BM_OffloadRoundTrip)->UseRealTime();

}  // namespace
}  // namespace async

BENCHMARK_MAIN();

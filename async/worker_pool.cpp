#include "async/worker_pool.h"

#include <algorithm>

#include "async/spin_wait.h"

namespace async {

WorkerPool::WorkerPool(unsigned threads) : threadCount_(threads) { start(); }

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::start() {
  std::lock_guard lifecycle(lifecycle_);
  if (running_.load(std::memory_order_relaxed)) return;
  threads_.reserve(threadCount_);
  for (unsigned i = 0; i < threadCount_; ++i) threads_.emplace_back([this] { work(); });
  running_.store(true, std::memory_order_release);
}

void WorkerPool::stop() {
  std::lock_guard lifecycle(lifecycle_);
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
  threads_.clear();
  running_.store(false, std::memory_order_release);
  std::lock_guard lock(mutex_);
  stopping_ = false;
}

void WorkerPool::submit(Task job) {
  if (!running_.load(std::memory_order_acquire)) start();
  bool spinnerWillTakeIt;
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    queued_.store(jobs_.size(), std::memory_order_seq_cst);
    // Read under the lock: a spinner that stops spinning after this read takes the lock after
    // us and so finds the job before it sleeps.
    spinnerWillTakeIt = spinning_.load(std::memory_order_seq_cst) != 0;
  }
  if (!spinnerWillTakeIt) wake_.notify_one();
}

void WorkerPool::work() {
  bool ranJob = false;
  for (;;) {
    Task job;
    {
      // Jobs tend to come in a row (each write of a box follows the completion of the last), so a
      // worker that has just run one waits briefly for the next before it sleeps.
      if (ranJob) {
        spinning_.fetch_add(1, std::memory_order_seq_cst);
        spinUntil([this] {
          return queued_.load(std::memory_order_acquire) != 0 || stopping_.load(std::memory_order_relaxed);
        });
        spinning_.fetch_sub(1, std::memory_order_seq_cst);
      }
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      queued_.store(jobs_.size(), std::memory_order_release);
      // More jobs than a spinner took: hand the rest to a sleeper so they may overlap.
      if (!jobs_.empty()) wake_.notify_one();
    }
    job();
    ranJob = true;
  }
}

WorkerPool& WorkerPool::shared() {
  static WorkerPool pool(std::max(2u, std::min(4u, std::thread::hardware_concurrency())));
  return pool;
}

}  // namespace async

#pragma once
// A fixed set of threads that run blocking jobs (file reads and writes, decoding, device calls)
// off the event loop. Jobs start in submission order; with more than one thread they may overlap,
// so callers that need ordering serialise their own jobs (a box does, through its ReadWriteSync).

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "async/task.h"

namespace async {

class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads);
  // Runs every job already submitted, then joins the threads.
  ~WorkerPool();

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(Task job);

  // The process-wide pool used by `offload`.
  static WorkerPool& shared();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace async

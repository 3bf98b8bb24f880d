#pragma once
// A fixed set of threads that run blocking jobs (file reads and writes, decoding, device calls)
// off the event loop. Jobs start in submission order; with more than one thread they may overlap,
// so callers that need ordering serialise their own jobs (a box does, through its ReadWriteSync).

#include <atomic>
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

  // Runs every job already submitted and joins the threads now; a later submission starts them
  // again. An application library calls this on the shared pool before its entry returns: a
  // Windows DLL's static destructors run under the loader lock, where a thread being joined can
  // never finish, so the library must be left with no thread to wait for when it is unloaded.
  void stop();

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(Task job);

  // The process-wide pool used by `offload`.
  static WorkerPool& shared();

 private:
  void start();
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> jobs_;
  // Mirrors of `jobs_.size()` and `stopping_`, read by a worker that spins before it sleeps;
  // written under the mutex.
  std::atomic<std::size_t> queued_{0};
  std::atomic<bool> stopping_{false};
  // Workers spinning for a job. While one spins, a submission wakes no sleeper: the spinner takes
  // the job, and waking another thread would cost a futex call for nothing.
  std::atomic<unsigned> spinning_{0};
  const unsigned threadCount_;
  // Whether the threads run; the lifecycle mutex orders a restart against a stop.
  std::atomic<bool> running_{false};
  std::mutex lifecycle_;
  std::vector<std::thread> threads_;  // guarded by lifecycle_; empty while stopped
};

}  // namespace async

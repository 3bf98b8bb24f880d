#pragma once
// Environment: what the box file backend works with: the file operations, the executor that runs
// them off the event loop, the sinks of the console lines and the clock.
//
// The program uses the standard environment (real files, the process-wide worker pool, standard
// output). A test makes its own to inject failures into file operations, to put the store on
// files of its own making (a FileLayer, store/io/file_layer.h), to run blocking work on a pool of
// its own or on the loop itself, or to read the console lines, and hands it to the backend
// manager (BackendManager::select(environment)); store/tessel.h shows how a store is made on it.
//
// The hook runs on the thread that performs the operation. An environment is shared by the
// backends that use it and must not change while they do.

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <string_view>
#include <utility>

#include "async/event_loop.h"
#include "async/future.h"
#include "async/offload.h"
#include "async/worker_pool.h"
#include "store/console.h"
#include "store/io/file.h"
#include "store/io/file_layer.h"

namespace tessel {

class Environment {
 public:
  struct Options {
    // Failures injected into file operations; none when empty.
    io::FaultHook faults = {};
    // The files the store works on; the real ones when null.
    std::shared_ptr<io::FileLayer> files = nullptr;
    // Where blocking file work runs; the process-wide worker pool when null. It must outlive
    // every backend of this environment.
    async::WorkerPool* workers = nullptr;
    // Runs the file work on the calling loop instead, as tasks posted in request order: every
    // run then does the same operations in the same order, which a simulation that replays a
    // seed needs. Only for files that do not block (a FileLayer in memory).
    bool onLoop = false;
    // Where the console lines go; standard output when empty.
    ConsoleSink console = {};
    // Where the lines about damage found in a box file go ("Recovering corrupted box.", what was
    // cut, where the cut bytes were kept): standard error when empty, or `console` when only
    // that is given (a test that reads the console lines reads these too).
    ConsoleSink errors = {};
    // The time the store reads (the name of the copy of a damaged tail); the system's clock when
    // empty. A test sets it to get names it can foresee.
    std::function<std::chrono::system_clock::time_point()> clock = {};
  };

  Environment();
  explicit Environment(Options options);

  // Real files, the process-wide worker pool, standard output: the program's environment.
  static const std::shared_ptr<Environment>& standard();

  // Runs `fn` on the workers; the future completes on the calling thread's loop.
  template <class F, class R = std::invoke_result_t<std::decay_t<F>&>>
  async::Future<R> run(F&& fn) const {
    if (onLoop_) return runOnLoop<R>(std::forward<F>(fn));
    return async::offload(std::forward<F>(fn), *workers_);
  }

  // Runs `job` on the workers as it is: for a caller that hands its outcome back to its loop
  // itself, without the future and the extra turn of `run`.
  void submit(async::Task job) const {
    if (onLoop_) {
      async::detail::requireCurrentLoop().post(std::move(job));
    } else {
      workers_->submit(std::move(job));
    }
  }

  // Writes one console line to the sink.
  void console(std::string_view line) const { console_(line); }
  // Writes one line about damage found in a box file to its sink.
  void error(std::string_view line) const { errors_(line); }
  // Now, by the environment's clock.
  std::chrono::system_clock::time_point now() const { return clock_ ? clock_() : std::chrono::system_clock::now(); }

  // The file operations (store/io/file.h), each through the fault hook. Handles opened here keep
  // the hook, so their reads, writes and the rest go through it too.
  io::File open(const std::string& path, io::File::Mode mode) const {
    return io::File::open(path, mode, faults(), files_.get());
  }
  Bytes readWholeFile(const std::string& path) const { return io::readWholeFile(path, faults(), files_.get()); }
  void renameReplacing(const std::string& from, const std::string& to) const {
    io::renameReplacing(from, to, faults(), files_.get());
  }
  void syncDirectory(const std::string& path) const { io::syncDirectory(path, faults(), files_.get()); }
  void removeFile(const std::string& path) const { io::removeFile(path, faults(), files_.get()); }
  bool exists(const std::string& path) const { return io::exists(path, faults(), files_.get()); }
  void createDirectories(const std::string& path) const { io::createDirectories(path, faults(), files_.get()); }
  io::FileLock acquireLock(const std::string& path) const { return io::FileLock::acquire(path, faults(), files_.get()); }

 private:
  const io::FaultHook* faults() const { return faults_ ? &faults_ : nullptr; }

  template <class R, class F>
  static async::Future<R> runOnLoop(F&& fn) {
    async::Promise<R> promise;
    async::Future<R> future = promise.future();
    async::detail::requireCurrentLoop().post([fn = std::forward<F>(fn), promise = std::move(promise)]() mutable {
      try {
        if constexpr (std::is_void_v<R>) {
          fn();
          promise.setValue();
        } else {
          promise.setValue(fn());
        }
      } catch (...) {
        promise.setError(std::current_exception());
      }
    });
    return future;
  }

  io::FaultHook faults_;
  std::shared_ptr<io::FileLayer> files_;
  async::WorkerPool* workers_;
  bool onLoop_;
  ConsoleSink console_;
  ConsoleSink errors_;
  std::function<std::chrono::system_clock::time_point()> clock_;
};

}  // namespace tessel

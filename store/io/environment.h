#pragma once
// Environment: what the box file backend works with: the file operations, the executor that runs
// them off the event loop, and the sink of the console lines.
//
// The program uses the standard environment (real files, the process-wide worker pool, standard
// output). A test makes its own to inject failures into file operations, to run blocking work on
// a pool of its own, or to read the console lines, and hands it to the backend manager
// (BackendManager::select(environment)); store/tessel.h shows how a store is made on it.
//
// The hook runs on the worker that performs the operation. An environment is shared by the
// backends that use it and must not change while they do.

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "async/offload.h"
#include "async/worker_pool.h"
#include "store/console.h"
#include "store/io/file.h"

namespace tessel {

class Environment {
 public:
  struct Options {
    // Failures injected into file operations; none when empty.
    io::FaultHook faults = {};
    // Where blocking file work runs; the process-wide worker pool when null. It must outlive
    // every backend of this environment.
    async::WorkerPool* workers = nullptr;
    // Where the console lines go; standard output when empty.
    ConsoleSink console = {};
  };

  Environment();
  explicit Environment(Options options);

  // Real files, the process-wide worker pool, standard output: the program's environment.
  static const std::shared_ptr<Environment>& standard();

  // Runs `fn` on the workers; the future completes on the calling thread's loop.
  template <class F>
  auto run(F&& fn) const {
    return async::offload(std::forward<F>(fn), *workers_);
  }

  // Runs `job` on the workers as it is: for a caller that hands its outcome back to its loop
  // itself, without the future and the extra turn of `run`.
  void submit(async::Task job) const { workers_->submit(std::move(job)); }

  // Writes one console line to the sink.
  void console(std::string_view line) const { console_(line); }

  // The file operations (store/io/file.h), each through the fault hook. Handles opened here keep
  // the hook, so their reads, writes and the rest go through it too.
  io::File open(const std::string& path, io::File::Mode mode) const { return io::File::open(path, mode, faults()); }
  Bytes readWholeFile(const std::string& path) const { return io::readWholeFile(path, faults()); }
  void renameReplacing(const std::string& from, const std::string& to) const { io::renameReplacing(from, to, faults()); }
  void syncDirectory(const std::string& path) const { io::syncDirectory(path, faults()); }
  void removeFile(const std::string& path) const { io::removeFile(path, faults()); }
  bool exists(const std::string& path) const { return io::exists(path, faults()); }
  void createDirectories(const std::string& path) const { io::createDirectories(path, faults()); }
  io::FileLock acquireLock(const std::string& path) const { return io::FileLock::acquire(path, faults()); }

 private:
  const io::FaultHook* faults() const { return faults_ ? &faults_ : nullptr; }

  io::FaultHook faults_;
  async::WorkerPool* workers_;
  ConsoleSink console_;
};

}  // namespace tessel

#include "store/backend/vm/backend_manager.h"

#include <exception>
#include <string>
#include <vector>

#include "store/backend/vm/storage_backend_vm.h"
#include "store/errors.h"
#include "store/io/file.h"

namespace tessel {

namespace {

enum class Found { BoxFile, BoxFileBesideAStaleCompactionFile, CompactionFileOnly, Nothing };

// Runs on a worker: a compaction file beside a box file is an unfinished compaction. One that
// cannot be deleted (a scanner or a sync client holds it on Windows) does not keep the box shut:
// the box file is the box, the next compaction overwrites the stale file and the close deletes it.
Found lookForFiles(const Environment& environment, const std::string& boxPath, const std::string& compactionPath) {
  if (environment.exists(boxPath)) {
    if (!environment.exists(compactionPath)) return Found::BoxFile;
    try {
      environment.removeFile(compactionPath);
    } catch (...) {
      return Found::BoxFileBesideAStaleCompactionFile;
    }
    return Found::BoxFile;
  }
  return environment.exists(compactionPath) ? Found::CompactionFileOnly : Found::Nothing;
}

// Runs on a worker: makes `directory` with its missing parents, each flushed into its parent, as
// a file's name is: a box file flushed into a directory whose own name a power cut loses is lost
// with it.
void makeDirectoryDurably(const Environment& environment, const std::string& directory) {
  std::vector<std::string> missing;
  for (std::string at = directory; !environment.exists(at);) {
    missing.push_back(at);
    const std::string parent = io::parentDirectory(at);
    if (parent == at || parent == ".") break;
    at = parent;
  }
  if (missing.empty()) return;
  environment.createDirectories(directory);
  for (auto made = missing.rbegin(); made != missing.rend(); ++made) environment.syncDirectory(io::parentDirectory(*made));
}

// The coroutines are free functions over the separator and the environment, so that they do not
// depend on the manager object staying alive while they wait.
async::Future<std::string> findBoxFile(std::shared_ptr<Environment> environment, char separator, std::string name,
                                       std::string dir) {
  const Environment* env = environment.get();
  const std::string boxPath = dir + separator + name + ".tessel";
  const std::string compactionPath = dir + separator + name + ".tesselc";
  const std::string* box = &boxPath;
  const std::string* compaction = &compactionPath;
  const Found found = co_await env->run([env, box, compaction] { return lookForFiles(*env, *box, *compaction); });
  if (found == Found::BoxFileBesideAStaleCompactionFile) {
    env->console("Could not delete the unfinished compaction " + compactionPath + "; the box opens from " + boxPath +
                 " and the file is deleted later.");
  } else if (found == Found::CompactionFileOnly) {
    env->console("Restoring compacted file.");
    co_await env->run([env, box, compaction] {
      env->renameReplacing(*compaction, *box);
      try {
        env->syncDirectory(io::parentDirectory(*box));
      } catch (...) {
        // Best effort: a file system that cannot flush a directory has still renamed the file.
      }
    });
  } else if (found == Found::Nothing) {
    co_await env->run([env, box] {
      env->open(*box, io::File::Mode::Append).close();
      // The new name is flushed before a compaction file can be made beside it: after a power
      // cut, a compaction file without its box file is taken for a compaction that was renamed
      // in, which a box file whose name was lost would look like too.
      env->syncDirectory(io::parentDirectory(*box));
    });
  }
  co_return boxPath;
}

async::Future<std::unique_ptr<StorageBackend>> openBackend(std::shared_ptr<Environment> environment, char separator,
                                                           std::string name, std::string dir) {
  if (dir.empty()) throw TesselError("You need to initialize Tessel or provide a path to store the box.");
  if (dir.back() == separator) dir.pop_back();
  const Environment* env = environment.get();
  const std::string* directory = &dir;
  co_await env->run([env, directory] { makeDirectoryDurably(*env, *directory); });
  auto backend = std::make_unique<StorageBackendVm>(dir + separator + name + ".tessel", dir + separator + name + ".lock",
                                                    environment);
  // The lock comes first: a compaction file beside the box file may belong to the process that
  // holds the box and is compacting it right now, and only the holder may touch the box's files.
  const async::Future<void> locked = backend->lock();
  co_await locked;
  std::exception_ptr failure;
  try {
    // Named, not awaited inline: the arguments' copies must not be temporaries of an await.
    async::Future<std::string> found = findBoxFile(environment, separator, name, dir);
    co_await found;
    const async::Future<void> opened = backend->open();
    co_await opened;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // Gives the lock back (and its file).
    const async::Future<void> closed = backend->close();
    try {
      co_await closed;
    } catch (...) {
      // The open's failure is the one to report.
    }
    std::rethrow_exception(failure);
  }
  co_return std::unique_ptr<StorageBackend>(std::move(backend));
}

}  // namespace

BackendManager BackendManager::select(std::shared_ptr<Environment> environment) {
#ifdef _WIN32
  return BackendManager('\\', std::move(environment));
#else
  return BackendManager('/', std::move(environment));
#endif
}

async::Future<std::string> BackendManager::findTesselFileAndCleanUp(std::string name, std::string dir) const {
  return findBoxFile(environment_, separator_, std::move(name), std::move(dir));
}

async::Future<std::unique_ptr<StorageBackend>> BackendManager::open(std::string name, std::string dir) {
  return openBackend(environment_, separator_, std::move(name), std::move(dir));
}

}  // namespace tessel

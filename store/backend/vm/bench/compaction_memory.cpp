/*
 * Measures the time and memory of one compaction by driving the box file backend directly, with no
 * manager in between. The steps are open, initialize, write, compact and close, each run to its
 * end on a local event loop before the next starts. The memory figures belong to the whole
 * process, so they are taken as a difference around the compaction alone.
 */
#include "store/backend/vm/bench/compaction_memory.h"

#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "async/event_loop.h"
#include "async/run_until.h"
#include "store/adapters/builtin_adapters.h"
#include "store/backend/vm/storage_backend_vm.h"
#include "store/box/keystore.h"
#include "store/io/file.h"
#include "store/registry/type_registry_impl.h"

namespace tessel::bench {
namespace {

// A figure of /proc/self/status, in bytes ("VmRSS", "VmHWM").
double statusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // A line reads like "VmRSS:    2048 kB": stod skips the blanks and stops at the unit, and 2048
    // * 1024 gives 2097152 bytes.
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) * 1024.0;
  }
  throw std::runtime_error("no " + field + " in /proc/self/status");
}

// Makes the peak resident set start again from the current one.
void resetPeak() {
  std::ofstream clearRefs("/proc/self/clear_refs");
  // The text is buffered and reaches the kernel when the stream is destroyed on return, so the
  // peak is reset before the caller goes on.
  clearRefs << "5";
}

FramePtr frame(std::uint32_t key, Value value) { return std::make_shared<Frame>(Key(key), std::move(value)); }

}  // namespace

CompactionMemory measureCompactionMemory(const std::string& dir, std::size_t deadBytes) {
  async::EventLoop loop;
  TypeRegistryImpl registry;
  registerBuiltinAdapters(registry);
  const std::string boxPath = dir + "/dead.tessel";
  // Append mode creates the empty box file, a step that BackendManager takes for its own callers.
  io::File::open(boxPath, io::File::Mode::Append).close();
  StorageBackendVm backend(boxPath, dir + "/dead.lock");
  Keystore keystore;
  async::runUntil(loop, backend.open());
  async::runUntil(loop, backend.initialize(registry, keystore));

  // A live frame, then frames of one key overwritten again and again (all dead but the last,
  // which the run's last frame replaces), then the live frames.
  const FramePtr first = frame(0, Value("first"));
  async::runUntil(loop, backend.writeFrames({first}));
  constexpr std::size_t kDeadFrameBytes = std::size_t{1} << 20;
  const Value deadValue = Value::bytes(Bytes(kDeadFrameBytes, 0x5a));
  // Counts value bytes only and rounds up to whole frames: 2.5 MiB of `deadBytes` writes three
  // frames of 1 MiB.
  for (std::size_t written = 0; written < deadBytes; written += kDeadFrameBytes) {
    async::runUntil(loop, backend.writeFrames({frame(1, deadValue)}));
  }
  const std::vector<FramePtr> last = {frame(1, Value("replaced")), frame(2, Value("last"))};
  async::runUntil(loop, backend.writeFrames(last));

  CompactionMemory figures;
  figures.boxBytes = static_cast<double>(backend.writeOffset());
  // Read after all the setup, so that memory already held by then is not charged to the
  // compaction.
  const double resident = statusBytes("VmRSS");
  resetPeak();
  const auto start = std::chrono::steady_clock::now();
  // The callback names the live frames in the order they were written: key 0, the replacement for
  // key 1, key 2.
  async::runUntil(loop, backend.compact([&] { return std::vector<FramePtr>{first, last[0], last[1]}; }));
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  figures.peakGrowthBytes = statusBytes("VmHWM") - resident;
  // The compacted box has to be exactly as long as its three live frames; one dead frame left in
  // would add more than 1 MiB.
  if (backend.writeOffset() != *first->length + *last[0]->length + *last[1]->length) {
    throw std::runtime_error("the compaction kept something other than the live frames");
  }
  async::runUntil(loop, backend.close());
  return figures;
}

}  // namespace tessel::bench

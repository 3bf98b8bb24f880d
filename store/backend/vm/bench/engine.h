#pragma once
// The store benchmark's view of a key-value engine: the five workloads, each run whole by the
// engine so that each can drive its own API the way an application would (Tessel awaits every
// put on its event loop; the peers call their blocking APIs).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tessel::bench {

using Entry = std::pair<std::uint32_t, std::string>;

class Engine {
 public:
  virtual ~Engine() = default;

  virtual std::string name() const = 0;
  // Opens (creating when missing) the store in `dir`, an existing empty directory or one this
  // engine wrote before.
  virtual void open(const std::string& dir) = 0;
  virtual void close() = 0;

  // One put per entry, each finished before the next starts.
  virtual void putEach(const std::vector<Entry>& entries) = 0;
  // One put per entry, all issued before any is waited for, then waited for together (what an
  // import does). An engine whose puts block has nothing to overlap: by default, putEach.
  virtual void putPipelined(const std::vector<Entry>& entries) { putEach(entries); }
  // The entries in batches of `batchSize`, each batch one write.
  virtual void putBatches(const std::vector<Entry>& entries, std::size_t batchSize) = 0;
  // Looks every key up; answers the total size of the values found (so nothing is optimised away).
  virtual std::size_t getEach(const std::vector<std::uint32_t>& keys) = 0;
  // Rewrites the store without its dead data.
  virtual void compact() = 0;
  // Leaves in `dir` a closed store holding `entries` written twice, so that half of what was
  // written is dead. By default through the engine's own batches.
  virtual void writeTwice(const std::string& dir, const std::vector<Entry>& entries);
  // Bytes the store occupies on disk.
  virtual std::int64_t diskBytes(const std::string& dir) const;
};

std::unique_ptr<Engine> makeTesselEngine();

// The least an awaited put can cost on this machine: `count` times, one write() of `bytes` bytes
// appended to a file in `dir` on a worker, awaited on an event loop (the hand-over there and
// back). Seconds in all.
double writeAndHandOverSeconds(const std::string& dir, std::size_t count, std::size_t bytes);
std::unique_ptr<Engine> makeLevelDbEngine();
std::unique_ptr<Engine> makeSqliteEngine();
std::unique_ptr<Engine> makeLmdbEngine();

}  // namespace tessel::bench

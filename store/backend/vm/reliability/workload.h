#pragma once
// A deterministic random workload of puts, deletes and compactions on a BoxDriver, remembering
// which frames the box file holds, in file order, so tests can say what any prefix of the file
// must load as. Test utility.

#include <cstdint>
#include <random>
#include <vector>

#include "store/backend/vm/reliability/box_driver.h"

namespace tessel::reliability {

// A value of a random kind: integers, reals, strings (not only ASCII), bytes, typed lists,
// lists and maps.
Value randomValue(std::mt19937& random);

// A batch of one to four frames: mostly puts over a small key space of integer and string keys,
// and deletions of keys the box holds.
std::vector<FramePtr> randomBatch(std::mt19937& random, const Keystore& keystore);

class Workload {
 public:
  explicit Workload(std::uint32_t seed) : random_(seed) {}

  // Runs `steps` steps (about one in eight a compaction) and fails the test on any failure.
  void run(BoxDriver& box, int steps);

  // The frames of the box file in file order, each with its offset and length.
  const std::vector<FramePtr>& framesInFile() const { return inFile_; }

  // What the box loads from a file cut after its first `frameCount` frames.
  Contents contentsAfter(std::size_t frameCount) const;

 private:
  std::mt19937 random_;
  std::vector<FramePtr> inFile_;
};

}  // namespace tessel::reliability

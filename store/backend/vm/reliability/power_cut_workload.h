#pragma once
// The power-cut simulation: a store on a SimulatedDisk (store/testing/simulated_disk.h) runs a
// random workload of puts, putAll batches, deletes and compactions over several boxes, with or
// without injected failures of file operations; the power is cut at a random operation or while
// the boxes are idle, and a new store opens the boxes on what the cut left. After every cut each
// box must open and hold a prefix of its written batches (each batch whole or absent), at least
// what the disk held durably at the cut, and nothing of a batch whose write failed.
//
// "Written" is what the backend answered for the batch's own write: a batch whose write succeeded
// but whose compaction afterwards failed counts as written, as the box keeps it. A batch answered
// only after the power went was in flight at the cut (the store runs on after the cut here, but a
// real program would not have told anyone): it may be there or not, whole or not at all.
//
// A workload is deterministic for its seed: the file work runs on the loop, and every draw comes
// from the seed. Test utility.

#include <cstdint>
#include <string>

namespace tessel::reliability {

struct PowerCutFigures {
  long cuts = 0;
  long workloads = 0;
  long violations = 0;
  long batches = 0;
  long injectedFailures = 0;
  // Boxes that opened with a damaged tail cut off.
  long recoveries = 0;
};

// Runs one workload with `cuts` power cuts and adds to `figures`. A workload stops at its first
// violation and answers its description (the rounds that led to it); else "".
std::string runPowerCutWorkload(std::uint64_t seed, bool injectFailures, int cuts, PowerCutFigures& figures);

}  // namespace tessel::reliability

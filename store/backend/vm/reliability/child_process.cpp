/*
 * Locates the child executable and builds the keys of a crash run.
 */
#include "store/backend/vm/reliability/child_process.h"

#include <string>

#include "testing/executable_path.h"

namespace tessel::reliability {

std::string childExecutable() { return lirra::testing::executableBeside("tessel_reliability_child"); }

// The letters keep the numbers apart: (1, 23, 4) gives "r1b23i4".
std::string crashKey(int run, int batch, int item) {
  return "r" + std::to_string(run) + "b" + std::to_string(batch) + "i" + std::to_string(item);
}

}  // namespace tessel::reliability

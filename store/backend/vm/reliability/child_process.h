#pragma once
// The reliability child: a separate process that holds a box or writes to one until it is
// killed, so that the tests can check locking between processes and crashes at random moments.
// Test utility.

#include <string>

namespace tessel::reliability {

// The path of the child executable, which is built next to the test executables.
std::string childExecutable();

// The keys of batch `batch` of a crash run, and the value each holds (the batch number).
std::string crashKey(int run, int batch, int item);
inline constexpr int kCrashBatchSize = 4;
// Each batch also deletes the keys of the batch this many batches before it.
inline constexpr int kCrashDeleteDistance = 3;
// And every this many batches the child compacts the box.
inline constexpr int kCrashCompactEvery = 16;

}  // namespace tessel::reliability

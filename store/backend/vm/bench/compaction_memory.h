#pragma once
// What a compaction costs in memory when a long run of dead frames lies between the frames it
// keeps: the box file backend on a box file of `deadBytes` of dead frames between two live
// ones, compacted once. Linux only (it reads the process's resident-set figures).

#include <cstddef>
#include <string>

namespace tessel::bench {

struct CompactionMemory {
  double boxBytes = 0;
  // How far the process's peak resident set rose above its resident set while the compaction ran.
  double peakGrowthBytes = 0;
  double seconds = 0;
};

// In `dir`, an existing empty directory.
CompactionMemory measureCompactionMemory(const std::string& dir, std::size_t deadBytes);

}  // namespace tessel::bench

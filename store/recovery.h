#pragma once
// Recovery: what the open of a box did about a damaged tail of its box file.
// The store keeps one per recovering open (TesselImpl::recoveries), so that a program can tell
// the learner in its own words, without reading console lines.

#include <cstdint>
#include <string>

namespace tessel {

struct Recovery {
  // The box file that was cut.
  std::string boxPath;
  // Its length as the open found it.
  std::int64_t lengthBefore = 0;
  // Where it was cut: the end of the last good frame before the damage, its length now.
  std::int64_t cutAt = 0;
  // The file beside it that holds the cut bytes, [cutAt, lengthBefore) of the box file as it was.
  std::string keptCopy;

  friend bool operator==(const Recovery&, const Recovery&) = default;
};

}  // namespace tessel

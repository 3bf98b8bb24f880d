#pragma once
// Grapheme cluster boundaries of UTF-8 text (the extended clusters of Unicode's text
// segmentation rules), where a caret may stand. The shaper answers cursorStops with them; they
// are the same on every Windows version, since they come from our own table and not from the
// system.

#include <cstddef>
#include <string_view>
#include <vector>

namespace plume::windows {

// Byte offsets of the boundaries: ascending, from 0 to text.size() inclusive ({0} for "").
// A byte that does not start valid UTF-8 counts as one character of its own.
std::vector<std::size_t> graphemeBoundaries(std::string_view text);

}  // namespace plume::windows

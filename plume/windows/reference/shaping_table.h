#pragma once
// The shaping reference table: what a shaper answers for the reference cases (metrics, a caret at
// every cursor stop, the cursor stops of the grapheme cases), as a small text file. The native
// build writes it from the Pango shaper; both builds read it back to compare.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/text_shaper.h"

namespace plume::reference {

struct MeasuredCase {
  std::string name;
  gfx::TextMetrics metrics;
  std::vector<std::size_t> stops;
  std::vector<gfx::Caret> carets;  // one per stop
};

struct GraphemeRow {
  std::string name;
  std::vector<std::size_t> stops;
};

struct ShapingTable {
  std::vector<MeasuredCase> cases;
  std::vector<GraphemeRow> graphemes;
};

// Asks `shaper` everything the table records about shapingCases() and graphemeCases().
ShapingTable measureAll(gfx::TextShaper& shaper);

std::string writeTable(const ShapingTable& table);
// Throws std::runtime_error naming the line that cannot be read.
ShapingTable readTable(std::string_view text);

}  // namespace plume::reference

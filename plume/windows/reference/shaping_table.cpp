/*
 * Turns a shaper's answers into a line-based text table and back. measureAll fills a ShapingTable,
 * writeTable prints it and readTable rebuilds one from the text. The first word of a record gives
 * its kind, and line and caret records belong to the measure record last read, so the order of
 * records carries meaning. Fields are split at whitespace, so a name has to be a single word.
 */
#include "plume/windows/reference/shaping_table.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "plume/windows/reference/scenes.h"

namespace plume::reference {

ShapingTable measureAll(gfx::TextShaper& shaper) {
  ShapingTable table;
  for (const auto& c : shapingCases()) {
    MeasuredCase m{.name = c.name, .metrics = shaper.measure(c.block), .stops = shaper.cursorStops(c.block.text)};
    // One caret per stop in the same order, because writeTable walks both lists with one index.
    for (std::size_t stop : m.stops) m.carets.push_back(shaper.caret(c.block, stop));
    table.cases.push_back(std::move(m));
  }
  for (const auto& g : graphemeCases()) table.graphemes.push_back({g.name, shaper.cursorStops(g.text)});
  return table;
}

namespace {

// Three decimals, so 12.3456 is written as 12.346 and a value read back can differ slightly from
// the one measured.
std::string number(float v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f", static_cast<double>(v));
  return buffer;
}

}  // namespace

std::string writeTable(const ShapingTable& table) {
  std::string out;
  for (const auto& c : table.cases) {
    const auto& m = c.metrics;
    out += "measure " + c.name + " " + number(m.size.width) + " " + number(m.size.height) + " " +
           (m.truncated ? "1" : "0") + " " + std::to_string(m.lines.size()) + "\n";
    for (const auto& l : m.lines) {
      out += "line " + std::to_string(l.start) + " " + std::to_string(l.end) + " " + number(l.left) + " " +
             number(l.top) + " " + number(l.width) + " " + number(l.height) + " " + number(l.baseline) + "\n";
    }
    for (std::size_t i = 0; i < c.stops.size(); ++i) {
      out += "caret " + std::to_string(c.stops[i]) + " " + number(c.carets[i].x) + " " + number(c.carets[i].top) +
             " " + number(c.carets[i].height) + "\n";
    }
  }
  for (const auto& g : table.graphemes) {
    out += "grapheme " + g.name;
    for (std::size_t s : g.stops) out += " " + std::to_string(s);
    out += "\n";
  }
  return out;
}

ShapingTable readTable(std::string_view text) {
  ShapingTable table;
  std::istringstream in{std::string(text)};
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before blank lines are skipped, so the number in an error matches the text.
    ++number;
    if (line.empty()) continue;
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    auto fail = [&] { throw std::runtime_error("shaping table, line " + std::to_string(number) + ": " + line); };
    if (kind == "measure") {
      MeasuredCase c;
      int truncated = 0;
      std::size_t lines = 0;
      fields >> c.name >> c.metrics.size.width >> c.metrics.size.height >> truncated >> lines;
      c.metrics.truncated = truncated != 0;
      table.cases.push_back(std::move(c));
    } else if (kind == "line" && !table.cases.empty()) {
      gfx::LineMetrics l;
      fields >> l.start >> l.end >> l.left >> l.top >> l.width >> l.height >> l.baseline;
      table.cases.back().metrics.lines.push_back(l);
    } else if (kind == "caret" && !table.cases.empty()) {
      std::size_t stop = 0;
      gfx::Caret c;
      fields >> stop >> c.x >> c.top >> c.height;
      table.cases.back().stops.push_back(stop);
      table.cases.back().carets.push_back(c);
    } else if (kind == "grapheme") {
      GraphemeRow g;
      fields >> g.name;
      std::size_t stop = 0;
      while (fields >> stop) g.stops.push_back(stop);
      // The loop ends on a failed read, and only the end of the line is a good reason: "0 1 x"
      // stops at x before the end and is refused.
      if (!fields.eof()) fail();
      table.graphemes.push_back(std::move(g));
      // The stream has failed by now even for a good row, so the check after the branches must be
      // skipped.
      continue;
    } else {
      // Also reached by a line or caret record before the first measure record, which has no case
      // to join.
      fail();
    }
    if (fields.fail()) fail();
  }
  return table;
}

}  // namespace plume::reference

/*
 * Splits UTF-8 text into the units a caret may not enter, by walking its characters once and
 * deciding at each whether it joins the one before. breakOf() gives a character's class, and the
 * loop carries what the rules need from further back: the previous class, whether an emoji
 * sequence is open and how many regional indicators stand in a row.
 */
#include "plume/windows/graphemes.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "plume/windows/utf.h"

namespace plume::windows {

namespace {

enum class Break : std::uint8_t {
  Other,
  Cr,
  Lf,
  Control,
  Extend,
  Zwj,
  RegionalIndicator,
  Prepend,
  SpacingMark,
  L,
  V,
  T,
  Lv,
  Lvt,
  Pictographic,
};

struct Range {
  char32_t first;
  char32_t last;
  Break kind;
};

constexpr Range kRanges[] = {
#include "plume/windows/grapheme_table.inc"
};

Break breakOf(char32_t c) {
  // Hangul syllables are computed: 28 stand for each lead and vowel, the first without a tail, so
  // U+AC00 is Lv and U+AC01 is Lvt.
  if (c >= 0xAC00 && c <= 0xD7A3) return (c - 0xAC00) % 28 == 0 ? Break::Lv : Break::Lvt;
  // Finds the last range that starts at or before c, which needs the table sorted and free of
  // overlaps.
  auto it = std::upper_bound(std::begin(kRanges), std::end(kRanges), c,
                             [](char32_t value, const Range& r) { return value < r.first; });
  if (it == std::begin(kRanges)) return Break::Other;
  --it;
  return c <= it->last ? it->kind : Break::Other;
}

bool isControl(Break b) { return b == Break::Cr || b == Break::Lf || b == Break::Control; }

}  // namespace

std::vector<std::size_t> graphemeBoundaries(std::string_view text) {
  std::vector<std::size_t> stops{0};
  Break previous = Break::Other;
  bool pictographicRun = false;  // Pictographic Extend* so far, for the emoji ZWJ rule
  bool zwjAfterPictographic = false;
  int regionalIndicators = 0;  // in the current run of them
  std::size_t i = 0;
  bool first = true;
  while (i < text.size()) {
    const auto [c, length] = decodeUtf8(text, i);
    const Break b = breakOf(c);
    bool join = false;
    if (!first) {
      if (previous == Break::Cr && b == Break::Lf) join = true;
      else if (isControl(previous) || isControl(b)) join = false;
      else if (previous == Break::L && (b == Break::L || b == Break::V || b == Break::Lv || b == Break::Lvt)) join = true;
      else if ((previous == Break::Lv || previous == Break::V) && (b == Break::V || b == Break::T)) join = true;
      else if ((previous == Break::Lvt || previous == Break::T) && b == Break::T) join = true;
      else if (b == Break::Extend || b == Break::Zwj || b == Break::SpacingMark) join = true;
      else if (previous == Break::Prepend) join = true;
      else if (zwjAfterPictographic && b == Break::Pictographic) join = true;
      else if (previous == Break::RegionalIndicator && b == Break::RegionalIndicator) join = regionalIndicators % 2 == 1;
    }
    if (!join && !first) stops.push_back(i);

    // Must be set before the next lines change pictographicRun, as a joiner closes the run.
    zwjAfterPictographic = pictographicRun && b == Break::Zwj;
    if (b == Break::Pictographic) pictographicRun = true;
    else if (b != Break::Extend) pictographicRun = false;
    // Pairs are joined by the count before b: of four in a row the second and fourth join, and the
    // third starts a new cluster.
    regionalIndicators = b == Break::RegionalIndicator ? regionalIndicators + 1 : 0;
    previous = b;
    first = false;
    i += length;
  }
  if (!text.empty()) stops.push_back(text.size());
  return stops;
}

}  // namespace plume::windows

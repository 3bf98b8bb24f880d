#pragma once
// The text interface the toolkit lays out with; the engine's raster implements it and measures
// exactly what it later draws from the same TextBlock. All values are logical pixels; byte
// offsets index the UTF-8 text.
//
// The shaper is used on the UI thread only, synchronously (a call never waits for I/O once the
// fonts are loaded).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/geometry.h"
#include "gfx/text_block.h"

namespace gfx {

struct LineMetrics {
  std::size_t start = 0;  // byte range of the line in the text (the end excludes a line break)
  std::size_t end = 0;
  float left = 0;  // ink-independent extent of the line inside the block
  float top = 0;
  float width = 0;
  float height = 0;
  float baseline = 0;  // from the top of the block
};

struct TextMetrics {
  Size size;  // the block's logical extent: width of the widest line (or maxWidth when
              // aligned other than Start), height of all lines
  std::vector<LineMetrics> lines;  // at least one, also for an empty text
  bool truncated = false;          // maxLines cut the text
  // Where the glyphs' ink may lie inside the block: what a raster may change when it draws the
  // block (antialiasing may reach a pixel further). Not the lines: glyphs reach above, below
  // and beside them, and a centred line covers little of a wide block.
  Rect ink;

  float firstBaseline() const { return lines.empty() ? 0 : lines.front().baseline; }
};

struct Caret {
  float x = 0;  // from the left of the block
  float top = 0;
  float height = 0;
};

class TextShaper {
 public:
  virtual ~TextShaper() = default;

  virtual TextMetrics measure(const TextBlock& block) = 0;

  // Where a caret before byte `index` stands. `index` must be one of cursorStops(block.text);
  // text.size() is the end of the text.
  virtual Caret caret(const TextBlock& block, std::size_t index) = 0;

  // The cursor stop nearest to a point inside the block (points outside clamp to the nearest
  // line and to the line's ends).
  virtual std::size_t hitIndex(const TextBlock& block, Point point) = 0;

  // Byte offsets where a caret may stand: grapheme cluster boundaries, ascending, starting with 0
  // and ending with text.size(). An empty text gives {0}.
  virtual std::vector<std::size_t> cursorStops(std::string_view text) = 0;

  // User-perceived characters: an accented letter written as two code points counts once.
  std::size_t characterCount(std::string_view text) { return cursorStops(text).size() - 1; }
};

}  // namespace gfx

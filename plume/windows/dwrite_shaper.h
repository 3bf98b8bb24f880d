#pragma once
// The toolkit's TextShaper on DirectWrite. Layouts are cached by text block, and the raster
// draws the very layout the toolkit measured, so measurement and pixels agree.
//
// Lines follow the Linux shaper's rules, so that a screen lays out alike on both: a line is as
// tall as the tallest face in the text (typographic or horizontal-header ascent and descent),
// a line's width leaves out its trailing spaces, a text cut by maxLines ends its last line in an
// ellipsis and that line spans the block's width. Line placement, carets and hits are computed
// here from the layout's lines and clusters (Wine's DirectWrite has no hit-testing).

#include <cstddef>
#include <string>
#include <unordered_map>

#include "gfx/text_shaper.h"
#include "plume/windows/fonts.h"
#include "plume/windows/utf.h"

namespace plume::windows {

class DWriteShaper : public gfx::TextShaper {
 public:
  explicit DWriteShaper(Fonts& fonts) : fonts_(fonts) {}

  gfx::TextMetrics measure(const gfx::TextBlock& block) override;
  gfx::Caret caret(const gfx::TextBlock& block, std::size_t index) override;
  std::size_t hitIndex(const gfx::TextBlock& block, gfx::Point point) override;
  std::vector<std::size_t> cursorStops(std::string_view text) override;

  // The laid-out block, top-left at (0, 0); owned by the cache, valid until the next call.
  IDWriteTextLayout* layout(const gfx::TextBlock& block);

  // Drops every cached layout (after the fonts were reloaded).
  void clear() { cache_.clear(); }

 private:
  struct Hash {
    std::size_t operator()(const gfx::TextBlock& b) const;
  };
  struct Line {
    std::size_t start = 0;  // UTF-16 range of the line in the shown text, line break included
    std::size_t length = 0;
    float left = 0;
  };
  struct Entry {
    ComPtr<IDWriteTextLayout> layout;
    Utf16Text shown;  // the text laid out: the block's, or its kept part and an ellipsis
    std::size_t kept = 0;  // bytes of the block's text that `shown` starts with
    gfx::TextMetrics metrics;
    std::vector<Line> lines;
    std::vector<DWRITE_CLUSTER_METRICS> clusters;
    // The faces the text uses and where a line's baseline lies below its top.
    IDWriteFont* own = nullptr;
    IDWriteFont* cjk = nullptr;
    float baseline = 0;
    // Advances of the starts of lines, by UTF-16 offset of their end: made when a caret asks.
    std::unordered_map<std::size_t, float> prefixWidths;
  };
  Entry& entry(const gfx::TextBlock& block);
  ComPtr<IDWriteTextLayout> makeLayout(const gfx::TextBlock& block, const std::wstring& text, float lineHeight,
                                       float baseline);
  void computeMetrics(const gfx::TextBlock& block, Entry& e, float lineHeight, float baseline);
  // Where a caret before UTF-16 offset `unit` of the shown text stands on line `line`: after the
  // advance of the line's text before it, laid out alone (Wine's DirectWrite spreads a cluster
  // map's advances evenly over accented letters).
  float caretX(const gfx::TextBlock& block, Entry& e, std::size_t line, std::size_t unit);
  // The face that draws the character at byte `index` (the one before it at a line's end).
  FaceMetrics faceAt(const gfx::TextBlock& block, const Entry& e, std::size_t index);
  // The line that holds UTF-16 offset `unit` of the shown text.
  static std::size_t lineOf(const Entry& e, std::size_t unit);

  Fonts& fonts_;
  std::unordered_map<gfx::TextBlock, Entry, Hash> cache_;
};

}  // namespace plume::windows

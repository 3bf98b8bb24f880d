#include "plume/windows/dwrite_shaper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <stdexcept>

#include "plume/windows/graphemes.h"

namespace plume::windows {

namespace {

// As the Linux shaper: enough for every text of several screens; past it the cache starts over.
constexpr std::size_t kCacheLimit = 4096;
// Tall enough for any text; DirectWrite wants a finite box.
constexpr float kUnboundedHeight = 1e7f;
constexpr char kEllipsis[] = "\xe2\x80\xa6";

bool bounded(float width) { return width > 0 && std::isfinite(width); }

void check(HRESULT hr, const char* what) {
  if (SUCCEEDED(hr)) return;
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "DirectWrite: %s failed (0x%08lX)", what, static_cast<unsigned long>(hr));
  throw std::runtime_error(buffer);
}

// Where the layout's glyphs leave ink, relative to the block's top left. DirectWrite says how far
// the ink reaches past the layout's box; where it cannot (or says nothing sensible), the lines
// grown by half the font's size, which no glyph of the bundled fonts passes. A pixel more either
// way: the box is as tall as any text can be, and a float that large keeps no fraction of a pixel.
gfx::Rect inkOf(IDWriteTextLayout& layout, const gfx::TextMetrics& m, float fontSize) {
  DWRITE_OVERHANG_METRICS over{};
  if (SUCCEEDED(layout.GetOverhangMetrics(&over)) && std::isfinite(over.left + over.top + over.right + over.bottom)) {
    const float width = layout.GetMaxWidth(), height = layout.GetMaxHeight();
    const gfx::Rect ink{-over.left, -over.top, width + over.left + over.right, height + over.top + over.bottom};
    // Not more than the lines and a font's size around them: else the answer is not to be trusted.
    const float reach = std::abs(fontSize) * 2 + 2;
    if (ink.width > 0 && ink.height > 0 && ink.height <= m.size.height + reach && ink.width <= width + m.size.width + reach) {
      return ink.inflated(1);
    }
  }
  if (m.lines.empty()) return {};
  float left = m.lines.front().left, top = m.lines.front().top, right = left, bottom = top;
  for (const gfx::LineMetrics& line : m.lines) {
    left = std::min(left, line.left), top = std::min(top, line.top);
    right = std::max(right, line.left + line.width), bottom = std::max(bottom, line.top + line.height);
  }
  return gfx::Rect{left, top, right - left, bottom - top}.inflated(std::abs(fontSize) / 2 + 1);
}

}  // namespace

std::size_t DWriteShaper::Hash::operator()(const gfx::TextBlock& b) const {
  std::size_t h = std::hash<std::string>()(b.text);
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(static_cast<std::size_t>(b.font.family));
  mix(std::hash<float>()(b.font.size));
  mix(b.font.weight);
  mix(b.font.italic);
  mix(std::hash<float>()(b.maxWidth));
  mix(b.maxLines);
  mix(static_cast<std::size_t>(b.align));
  return h;
}

ComPtr<IDWriteTextLayout> DWriteShaper::makeLayout(const gfx::TextBlock& block, const std::wstring& text,
                                                   float lineHeight, float baseline) {
  ComPtr<IDWriteTextFormat> format;
  check(fonts_.factory()->CreateTextFormat(Fonts::familyName(block.font.family), fonts_.collection(),
                                           static_cast<DWRITE_FONT_WEIGHT>(block.font.weight),
                                           block.font.italic ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL,
                                           DWRITE_FONT_STRETCH_NORMAL, std::max(block.font.size, 0.01f), L"en-us",
                                           &format),
        "CreateTextFormat");
  ComPtr<IDWriteTextFormat1> format1;
  check(format.As(&format1), "IDWriteTextFormat1");
  check(format1->SetFontFallback(fonts_.fallback()), "SetFontFallback");
  const bool wraps = bounded(block.maxWidth);
  if (!wraps) {
    check(format->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP), "SetWordWrapping");
  } else if (FAILED(format1->SetWordWrapping(DWRITE_WORD_WRAPPING_EMERGENCY_BREAK))) {
    // Words longer than a line break between characters where the system can.
    check(format->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP), "SetWordWrapping");
  }
  ComPtr<IDWriteTextLayout> layout;
  check(fonts_.factory()->CreateTextLayout(text.data(), static_cast<UINT32>(text.size()), format.Get(),
                                           wraps ? block.maxWidth : 0, kUnboundedHeight, &layout),
        "CreateTextLayout");
  check(layout->SetLineSpacing(DWRITE_LINE_SPACING_METHOD_UNIFORM, lineHeight, baseline), "SetLineSpacing");
  if (!wraps && block.align != gfx::TextAlign::Start) {
    // Lines align inside the widest one.
    DWRITE_TEXT_METRICS m{};
    check(layout->GetMetrics(&m), "GetMetrics");
    check(layout->SetMaxWidth(m.width), "SetMaxWidth");
  }
  DWRITE_TEXT_ALIGNMENT align = DWRITE_TEXT_ALIGNMENT_LEADING;
  if (block.align == gfx::TextAlign::Center) align = DWRITE_TEXT_ALIGNMENT_CENTER;
  if (block.align == gfx::TextAlign::End) align = DWRITE_TEXT_ALIGNMENT_TRAILING;
  check(layout->SetTextAlignment(align), "SetTextAlignment");
  return layout;
}

DWriteShaper::Entry& DWriteShaper::entry(const gfx::TextBlock& block) {
  if (auto it = cache_.find(block); it != cache_.end()) return it->second;
  if (cache_.size() >= kCacheLimit) clear();

  // The faces the text uses: its own family's, and the CJK font for what that lacks.
  IDWriteFont* own = fonts_.match(Fonts::familyName(block.font.family), block.font.weight, block.font.italic);
  IDWriteFont* cjk = fonts_.match(Fonts::kFallbackFamily, block.font.weight, block.font.italic);
  bool usesOwn = false, usesCjk = false;
  for (std::size_t i = 0; i < block.text.size();) {
    const auto [c, length] = decodeUtf8(block.text, i);
    i += length;
    if (c < 0x20) continue;
    BOOL has = FALSE;
    if (own != nullptr && SUCCEEDED(own->HasCharacter(c, &has)) && has) {
      usesOwn = true;
    } else if (cjk != nullptr && SUCCEEDED(cjk->HasCharacter(c, &has)) && has) {
      usesCjk = true;
    } else {
      usesOwn = true;  // drawn as the own face's missing glyph
    }
  }
  if (!usesCjk || own == nullptr) usesOwn = true;
  FaceMetrics face;
  for (auto [used, font] : {std::pair{usesOwn, own}, std::pair{usesCjk, cjk}}) {
    if (!used || font == nullptr) continue;
    const FaceMetrics m = fonts_.metrics(font);
    face.ascent = std::max(face.ascent, m.ascent);
    face.descent = std::max(face.descent, m.descent);
  }
  const float size = block.font.size;
  const float lineHeight = (face.ascent + face.descent) * size;
  const float baseline = face.ascent * size;

  Entry e;
  e.own = own;
  e.cjk = cjk;
  e.baseline = baseline;
  e.shown = toUtf16(block.text);
  e.kept = block.text.size();
  e.layout = makeLayout(block, e.shown.text, lineHeight, baseline);

  UINT32 lineCount = 0;
  e.layout->GetLineMetrics(nullptr, 0, &lineCount);
  if (bounded(block.maxWidth) && block.maxLines > 0 && lineCount > block.maxLines) {
    // The last allowed line holds the longest start of the rest of the text that fits with an
    // ellipsis after it.
    std::vector<DWRITE_LINE_METRICS> lines(lineCount);
    check(e.layout->GetLineMetrics(lines.data(), lineCount, &lineCount), "GetLineMetrics");
    std::size_t start16 = 0;
    for (std::size_t i = 0; i + 1 < block.maxLines; ++i) start16 += lines[i].length;
    const std::size_t start = e.shown.utf8Of[start16];
    const std::string rest = block.text.substr(start);
    const std::vector<std::size_t> stops = graphemeBoundaries(rest);
    gfx::TextBlock single = block;
    single.maxWidth = 0;
    single.align = gfx::TextAlign::Start;
    auto fits = [&](std::size_t k) {
      const Utf16Text candidate = toUtf16(rest.substr(0, stops[k]) + kEllipsis);
      ComPtr<IDWriteTextLayout> line = makeLayout(single, candidate.text, lineHeight, baseline);
      DWRITE_TEXT_METRICS m{};
      check(line->GetMetrics(&m), "GetMetrics");
      return m.widthIncludingTrailingWhitespace <= block.maxWidth;
    };
    std::size_t lo = 0, hi = stops.size() - 1;  // fits(lo) is assumed: an ellipsis alone
    while (lo < hi) {
      const std::size_t mid = (lo + hi + 1) / 2;
      if (fits(mid)) lo = mid;
      else hi = mid - 1;
    }
    e.kept = start + stops[lo];
    e.shown = toUtf16(block.text.substr(0, e.kept) + kEllipsis);
    e.layout = makeLayout(block, e.shown.text, lineHeight, baseline);
  }
  computeMetrics(block, e, lineHeight, baseline);
  return cache_.emplace(block, std::move(e)).first->second;
}

void DWriteShaper::computeMetrics(const gfx::TextBlock& block, Entry& e, float lineHeight, float baseline) {
  const bool truncated = e.kept < block.text.size();
  UINT32 count = 0;
  e.layout->GetLineMetrics(nullptr, 0, &count);
  std::vector<DWRITE_LINE_METRICS> lines(count);
  check(e.layout->GetLineMetrics(lines.data(), count, &count), "GetLineMetrics");
  UINT32 clusterCount = 0;
  e.layout->GetClusterMetrics(nullptr, 0, &clusterCount);
  e.clusters.resize(clusterCount);
  check(e.layout->GetClusterMetrics(e.clusters.data(), clusterCount, &clusterCount), "GetClusterMetrics");

  // Offsets in the shown text back to the block's: the ellipsis stands for all that was cut.
  auto original = [&](std::size_t unit) {
    const std::size_t byte = e.shown.utf8Of[unit];
    return truncated && byte > e.kept ? block.text.size() : byte;
  };
  // Lines align inside the block's width, or inside the widest line when it has none.
  const float box = e.layout->GetMaxWidth();
  gfx::TextMetrics m;
  e.lines.clear();
  std::size_t position = 0, c = 0, unit = 0;
  float right = 0;
  for (UINT32 i = 0; i < count; ++i) {
    const DWRITE_LINE_METRICS& line = lines[i];
    gfx::LineMetrics l;
    l.start = original(position);
    l.end = original(position + line.length - line.newlineLength);
    // The line's width leaves out its trailing spaces.
    const std::size_t visibleEnd = position + line.length - line.trailingWhitespaceLength;
    for (; c < e.clusters.size() && unit < position + line.length; unit += e.clusters[c++].length) {
      if (unit < visibleEnd) l.width += e.clusters[c].width;
    }
    if (block.align == gfx::TextAlign::Center) l.left = (box - l.width) / 2;
    if (block.align == gfx::TextAlign::End) l.left = box - l.width;
    e.lines.push_back({position, line.length, l.left});
    if (truncated && i + 1 == count) {
      l.left = 0;  // the ellipsised line spans the block
      l.width = block.maxWidth;
    }
    l.top = static_cast<float>(i) * lineHeight;
    l.height = lineHeight;
    l.baseline = l.top + baseline;
    right = std::max(right, l.left + l.width);
    m.lines.push_back(l);
    position += line.length;
  }
  m.size = {bounded(block.maxWidth) && block.align != gfx::TextAlign::Start ? block.maxWidth : right,
            static_cast<float>(count) * lineHeight};
  m.truncated = truncated;
  m.ink = inkOf(*e.layout.Get(), m, block.font.size);
  e.metrics = std::move(m);
}

std::size_t DWriteShaper::lineOf(const Entry& e, std::size_t unit) {
  for (std::size_t i = 0; i < e.lines.size(); ++i) {
    if (unit < e.lines[i].start + e.lines[i].length) return i;
  }
  return e.lines.empty() ? 0 : e.lines.size() - 1;
}

float DWriteShaper::caretX(const gfx::TextBlock& block, Entry& e, std::size_t line, std::size_t unit) {
  const Line& l = e.lines[line];
  if (unit <= l.start) return l.left;
  auto [it, added] = e.prefixWidths.try_emplace(unit, 0.0f);
  if (added) {
    gfx::TextBlock single = block;
    single.maxWidth = 0;
    single.maxLines = 0;
    single.align = gfx::TextAlign::Start;
    ComPtr<IDWriteTextLayout> prefix = makeLayout(single, e.shown.text.substr(l.start, unit - l.start), 0, 0);
    DWRITE_TEXT_METRICS m{};
    check(prefix->GetMetrics(&m), "GetMetrics");
    it->second = m.widthIncludingTrailingWhitespace;
  }
  return l.left + it->second;
}

FaceMetrics DWriteShaper::faceAt(const gfx::TextBlock& block, const Entry& e, std::size_t index) {
  const std::string& text = block.text;
  auto isBreak = [&](std::size_t i) { return text[i] == '\n' || text[i] == '\r'; };
  if (index >= text.size() || isBreak(index)) {
    if (index == 0 || isBreak(index - 1)) return fonts_.metrics(e.own);
    do --index;
    while (index > 0 && (static_cast<unsigned char>(text[index]) & 0xC0) == 0x80);
  }
  const char32_t c = decodeUtf8(text, index).first;
  BOOL has = FALSE;
  if (e.own != nullptr && SUCCEEDED(e.own->HasCharacter(c, &has)) && has) return fonts_.metrics(e.own);
  if (e.cjk != nullptr && SUCCEEDED(e.cjk->HasCharacter(c, &has)) && has) return fonts_.metrics(e.cjk);
  return fonts_.metrics(e.own);
}

IDWriteTextLayout* DWriteShaper::layout(const gfx::TextBlock& block) { return entry(block).layout.Get(); }

gfx::TextMetrics DWriteShaper::measure(const gfx::TextBlock& block) { return entry(block).metrics; }

gfx::Caret DWriteShaper::caret(const gfx::TextBlock& block, std::size_t index) {
  Entry& e = entry(block);
  index = std::min(index, block.text.size());
  float x = 0;
  std::size_t line = 0;
  if (index > e.kept) {
    // The characters an ellipsis stands for share its width evenly, up to the line's end.
    line = e.lines.size() - 1;
    const float start = caretX(block, e, line, e.shown.utf16Of[e.kept]);
    auto characters = [&](std::size_t from, std::size_t to) {
      std::size_t n = 0;
      for (std::size_t i = from; i < to; i += decodeUtf8(block.text, i).second) ++n;
      return static_cast<float>(n);
    };
    const gfx::LineMetrics& last = e.metrics.lines[line];
    x = start + (last.left + last.width - start) * characters(e.kept, index) / characters(e.kept, block.text.size());
  } else {
    const std::size_t unit = e.shown.utf16Of[index];
    line = lineOf(e, unit);
    x = caretX(block, e, line, unit);
  }
  // As tall as the face of the character at the caret, on the line's baseline.
  const FaceMetrics face = faceAt(block, e, std::min(index, e.kept));
  const float size = block.font.size;
  const gfx::LineMetrics& metrics = e.metrics.lines[line];
  return {x, metrics.baseline - face.ascent * size, (face.ascent + face.descent) * size};
}

std::size_t DWriteShaper::hitIndex(const gfx::TextBlock& block, gfx::Point point) {
  Entry& e = entry(block);
  // The line under the point (the first or last beyond them), then its nearest cursor stop.
  std::size_t line = 0;
  while (line + 1 < e.metrics.lines.size() && point.y >= e.metrics.lines[line + 1].top) ++line;
  const Line& l = e.lines[line];
  const gfx::LineMetrics& metrics = e.metrics.lines[line];
  const std::vector<std::size_t> stops = graphemeBoundaries(block.text);
  std::size_t best = metrics.start;
  float distance = std::numeric_limits<float>::infinity();
  for (std::size_t stop : stops) {
    if (stop < metrics.start || stop > metrics.end) continue;
    const std::size_t unit = e.shown.utf16Of[std::min(stop, e.kept)];
    const float x = stop > e.kept ? caretX(block, e, line, l.start + l.length) : caretX(block, e, line, std::max(unit, l.start));
    if (std::abs(x - point.x) < distance) {
      distance = std::abs(x - point.x);
      best = stop;
    }
  }
  return best;
}

std::vector<std::size_t> DWriteShaper::cursorStops(std::string_view text) { return graphemeBoundaries(text); }

}  // namespace plume::windows

/*
 * Lays out text blocks with Pango and answers size, caret and hit questions from the result.
 * measure(), caret(), hitIndex() and layout() all go through entry(), which finds the block's
 * layout in the cache or builds and stores it, so equal blocks share one layout. Metrics are
 * worked out on the first measure() and kept beside the layout. A miss on a full cache empties it
 * first, so a layout or entry must not be held across calls. cursorStops() needs only the text and
 * touches no layout.
 */
#include "plume/raster/pango_shaper.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace plume::raster {

namespace {

// Enough for every text of several screens; past it the cache starts over rather than tracking
// recency, which costs one re-layout per text in the next frame.
constexpr std::size_t kCacheLimit = 4096;

// PANGO_SCALE is 1024, so 1536 units are 1.5 pixels.
float px(int pangoUnits) { return static_cast<float>(pangoUnits) / PANGO_SCALE; }
int units(float px) { return static_cast<int>(std::lround(px * PANGO_SCALE)); }

// False for zero, negative, infinite and NaN widths, which all mean that lines are not wrapped.
bool bounded(float width) { return width > 0 && std::isfinite(width); }

}  // namespace

std::size_t PangoShaper::Hash::operator()(const gfx::TextBlock& b) const {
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

PangoShaper::~PangoShaper() { clear(); }

void PangoShaper::clear() {
  // An Entry holds a bare GObject reference and has no destructor, so the layouts must be released
  // before the map forgets them.
  for (auto& [block, e] : cache_) g_object_unref(e.layout);
  cache_.clear();
}

PangoShaper::Entry& PangoShaper::entry(const gfx::TextBlock& block) {
  if (auto it = cache_.find(block); it != cache_.end()) return it->second;
  // Runs before the new layout is made, so the new one is never among those dropped.
  if (cache_.size() >= kCacheLimit) clear();

  PangoLayout* layout = pango_layout_new(fonts_.context());
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(
      font, block.font.family == gfx::FontFamily::Icons ? "Material Icons" : "Roboto,Noto Sans CJK SC");
  // An absolute size counts pixels, not points: 20 stays 20 logical pixels whatever the context's
  // resolution.
  pango_font_description_set_absolute_size(font, block.font.size * PANGO_SCALE);
  pango_font_description_set_weight(font, static_cast<PangoWeight>(block.font.weight));
  pango_font_description_set_style(font, block.font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);

  // maxLines counts only together with a usable maxWidth; without one the text breaks only at its
  // own line breaks.
  if (bounded(block.maxWidth)) {
    pango_layout_set_width(layout, units(block.maxWidth));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    if (block.maxLines > 0) {
      // Pango reads a negative height as a number of lines per paragraph, and obeys it only while
      // ellipsizing is on.
      pango_layout_set_height(layout, -static_cast<int>(block.maxLines));
      pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
  }
  switch (block.align) {
    case gfx::TextAlign::Start: pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT); break;
    case gfx::TextAlign::Center: pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER); break;
    case gfx::TextAlign::End: pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT); break;
  }
  pango_layout_set_text(layout, block.text.data(), static_cast<int>(block.text.size()));
  // The cache takes over the layout's reference. The returned Entry& survives a rehash but not
  // clear().
  return cache_.emplace(block, Entry{layout}).first->second;
}

PangoLayout* PangoShaper::layout(const gfx::TextBlock& block) { return entry(block).layout; }

gfx::TextMetrics PangoShaper::measure(const gfx::TextBlock& block) {
  Entry& e = entry(block);
  if (e.measured) return e.metrics;
  gfx::TextMetrics m;
  PangoRectangle ink;
  PangoRectangle logical;
  pango_layout_get_extents(e.layout, &ink, &logical);
  // A pixel more: the glyphs are hinted again at the scale they are drawn at, which may move an
  // edge by part of a pixel.
  if (ink.width > 0 && ink.height > 0) m.ink = gfx::Rect{px(ink.x), px(ink.y), px(ink.width), px(ink.height)}.inflated(1);
  // The right edge, not the bare width. A 60-pixel line centred in 100 has its edge at 80, so such
  // blocks report the full 100 instead.
  float width = px(logical.x + logical.width);
  if (bounded(block.maxWidth) && block.align != gfx::TextAlign::Start) width = block.maxWidth;
  m.size = {width, px(logical.height)};
  m.truncated = pango_layout_is_ellipsized(e.layout);

  PangoLayoutIter* it = pango_layout_get_iter(e.layout);
  // A layout has at least one line even for empty text, so the body may run before the first test.
  do {
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
    PangoRectangle extent;
    pango_layout_iter_get_line_extents(it, nullptr, &extent);
    gfx::LineMetrics lm;
    lm.start = static_cast<std::size_t>(line->start_index);
    lm.end = static_cast<std::size_t>(line->start_index + line->length);
    lm.left = px(extent.x);
    lm.top = px(extent.y);
    lm.width = px(extent.width);
    lm.height = px(extent.height);
    lm.baseline = px(pango_layout_iter_get_baseline(it));
    m.lines.push_back(lm);
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);

  e.metrics = std::move(m);
  e.measured = true;
  return e.metrics;
}

gfx::Caret PangoShaper::caret(const gfx::TextBlock& block, std::size_t index) {
  PangoRectangle strong;
  // Pango takes a byte index; one past the end is pulled back to the end of the text.
  pango_layout_get_cursor_pos(layout(block), static_cast<int>(std::min(index, block.text.size())), &strong, nullptr);
  return {px(strong.x), px(strong.y), px(strong.height)};
}

std::size_t PangoShaper::hitIndex(const gfx::TextBlock& block, gfx::Point point) {
  PangoLayout* l = layout(block);
  int index = 0;
  int trailing = 0;
  // The return value, whether the point is inside, is not needed: a point outside still gets the
  // nearest position.
  pango_layout_xy_to_index(l, units(point.x), units(point.y), &index, &trailing);
  const char* text = pango_layout_get_text(l);
  // `trailing` counts the characters of the grapheme when the point is on its far half.
  const char* at = g_utf8_offset_to_pointer(text + index, trailing);
  // For "a", "e" and a two-byte accent, the far half of the accented letter gives index 1 and
  // trailing 2, hence byte 4.
  return static_cast<std::size_t>(at - text);
}

std::vector<std::size_t> PangoShaper::cursorStops(std::string_view text) {
  const glong chars = g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
  // One attribute for each gap between characters, ends included, so empty text has one.
  std::vector<PangoLogAttr> attrs(static_cast<std::size_t>(chars) + 1);
  pango_get_log_attrs(text.data(), static_cast<int>(text.size()), -1, pango_language_from_string("en-us"),
                      attrs.data(), static_cast<int>(attrs.size()));
  std::vector<std::size_t> stops;
  const char* p = text.data();
  for (glong i = 0; i <= chars; ++i) {
    if (attrs[static_cast<std::size_t>(i)].is_cursor_position || i == 0 || i == chars) {
      stops.push_back(static_cast<std::size_t>(p - text.data()));
    }
    // The view need not end in a NUL, so the pointer never steps past its last character.
    if (i < chars) p = g_utf8_next_char(p);
  }
  return stops;
}

}  // namespace plume::raster

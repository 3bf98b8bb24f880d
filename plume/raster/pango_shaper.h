#pragma once
// The toolkit's TextShaper on Pango. Layouts are cached by text block, and the raster draws the
// very layout the toolkit measured, so measurement and pixels cannot disagree.

#include <pango/pangocairo.h>

#include <cstddef>
#include <unordered_map>

#include "plume/raster/fonts.h"
#include "ui/text_shaper.h"

namespace plume::raster {

class PangoShaper : public ui::TextShaper {
 public:
  explicit PangoShaper(Fonts& fonts) : fonts_(fonts) {}
  ~PangoShaper() override;
  PangoShaper(const PangoShaper&) = delete;
  PangoShaper& operator=(const PangoShaper&) = delete;

  ui::TextMetrics measure(const ui::TextBlock& block) override;
  ui::Caret caret(const ui::TextBlock& block, std::size_t index) override;
  std::size_t hitIndex(const ui::TextBlock& block, ui::Point point) override;
  std::vector<std::size_t> cursorStops(std::string_view text) override;

  // The laid-out block; owned by the cache, valid until the next call on this shaper.
  PangoLayout* layout(const ui::TextBlock& block);

  // Drops every cached layout (after the fonts were reloaded).
  void clear();

 private:
  struct Hash {
    std::size_t operator()(const ui::TextBlock& b) const;
  };
  struct Entry {
    PangoLayout* layout = nullptr;
    bool measured = false;
    ui::TextMetrics metrics;
  };
  Entry& entry(const ui::TextBlock& block);

  Fonts& fonts_;
  std::unordered_map<ui::TextBlock, Entry, Hash> cache_;
};

}  // namespace plume::raster

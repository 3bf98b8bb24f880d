#pragma once
// The toolkit's TextShaper on Pango. Layouts are cached by text block, and the raster draws the
// very layout the toolkit measured, so measurement and pixels cannot disagree.

#include <pango/pangocairo.h>

#include <cstddef>
#include <unordered_map>

#include "plume/raster/fonts.h"
#include "gfx/text_shaper.h"

namespace plume::raster {

class PangoShaper : public gfx::TextShaper {
 public:
  explicit PangoShaper(Fonts& fonts) : fonts_(fonts) {}
  ~PangoShaper() override;
  PangoShaper(const PangoShaper&) = delete;
  PangoShaper& operator=(const PangoShaper&) = delete;

  gfx::TextMetrics measure(const gfx::TextBlock& block) override;
  gfx::Caret caret(const gfx::TextBlock& block, std::size_t index) override;
  std::size_t hitIndex(const gfx::TextBlock& block, gfx::Point point) override;
  std::vector<std::size_t> cursorStops(std::string_view text) override;

  // The laid-out block; owned by the cache, valid until the next call on this shaper.
  PangoLayout* layout(const gfx::TextBlock& block);

  // Drops every cached layout (after the fonts were reloaded).
  void clear();

 private:
  struct Hash {
    std::size_t operator()(const gfx::TextBlock& b) const;
  };
  struct Entry {
    PangoLayout* layout = nullptr;
    bool measured = false;
    gfx::TextMetrics metrics;
  };
  Entry& entry(const gfx::TextBlock& block);

  Fonts& fonts_;
  std::unordered_map<gfx::TextBlock, Entry, Hash> cache_;
};

}  // namespace plume::raster

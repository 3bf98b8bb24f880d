#pragma once
// What changed in a frame. The toolkit finds it, the engine draws and shows only that over the
// frame before (a frame costs what changed), and both speak of it in these types.
//
// Damage is what travels with a display list: the whole window, or rectangles in logical pixels
// outside which the frame is pixel for pixel the one before it. A PixelRegion is the same in
// whole device pixels, as a raster and a present use it.
//
// A region is a few rectangles, not an exact shape: each rectangle costs some backends a pass
// over the display list and a present call of its own, so a rectangle that covers a few pixels
// more beats two exact ones. Adding a rectangle merges it with one it meets whenever the union
// has no more pixels than the two apart, and past kMaxRects the two whose union adds the fewest
// pixels are merged.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/geometry.h"

namespace gfx {

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  int right() const { return x + width; }
  int bottom() const { return y + height; }
  bool empty() const { return width <= 0 || height <= 0; }
  std::int64_t area() const { return empty() ? 0 : std::int64_t{width} * height; }
  // The part inside `other`; empty when they do not overlap.
  PixelRect intersection(const PixelRect& other) const;
  // The smallest rectangle holding both (an empty one adds nothing).
  PixelRect united(const PixelRect& other) const;
  bool contains(const PixelRect& other) const;

  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

class PixelRegion {
 public:
  static constexpr std::size_t kMaxRects = 4;

  PixelRegion() = default;
  explicit PixelRegion(PixelRect rect) { add(rect); }

  // Adds a rectangle (an empty one adds nothing).
  void add(const PixelRect& rect);
  void add(const PixelRegion& other);
  void clear() { rects_.clear(); }

  const std::vector<PixelRect>& rects() const { return rects_; }
  bool empty() const { return rects_.empty(); }
  // The pixels drawn when each rectangle is drawn once (overlaps counted twice).
  std::int64_t area() const;
  PixelRect bounds() const;

 private:
  std::vector<PixelRect> rects_;
};

struct Damage {
  // Every pixel of the window: the first frame, a new size or scale, or a change too big for
  // rectangles to be worth it.
  bool whole = true;
  // When not whole: logical pixels; none when nothing changed.
  std::vector<Rect> rects;

  static Damage everything() { return {}; }
  static Damage nothing() { return {false, {}}; }
  bool none() const { return !whole && rects.empty(); }
};

// The device pixels of `damage` in a frame of `width` x `height` device pixels drawn at `scale`:
// each rectangle rounded outward to whole pixels and cut to the frame; the whole frame when the
// damage is whole.
PixelRegion devicePixels(const Damage& damage, float scale, int width, int height);

}  // namespace gfx

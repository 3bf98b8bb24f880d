/*
 * Does rectangle arithmetic on device pixels and keeps the short list of rectangles a frame
 * repaints. devicePixels() turns logical damage into rectangles cut to the frame and hands them to
 * PixelRegion::add(), which drops empty ones and merges as it goes. The order of the list follows
 * the merges, not the order of adding.
 */
#include "gfx/region.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gfx {

PixelRect PixelRect::intersection(const PixelRect& other) const {
  const int left = std::max(x, other.x), top = std::max(y, other.y);
  const int r = std::min(right(), other.right()), b = std::min(bottom(), other.bottom());
  // Rectangles that only touch give r == left or b == top and count as not overlapping.
  if (r <= left || b <= top) return {};
  return {left, top, r - left, b - top};
}

PixelRect PixelRect::united(const PixelRect& other) const {
  // Without these two checks an empty rectangle at 0,0 would stretch the union to the origin;
  // bounds() starts from such a rectangle.
  if (other.empty()) return *this;
  if (empty()) return other;
  const int left = std::min(x, other.x), top = std::min(y, other.y);
  return {left, top, std::max(right(), other.right()) - left, std::max(bottom(), other.bottom()) - top};
}

bool PixelRect::contains(const PixelRect& other) const {
  return other.empty() || (other.x >= x && other.y >= y && other.right() <= right() && other.bottom() <= bottom());
}

void PixelRegion::add(const PixelRect& rect) {
  if (rect.empty()) return;
  PixelRect pending = rect;
  // A merge makes a bigger rectangle that may now be worth merging with another: repeat until
  // none is.
  for (bool merged = true; merged;) {
    merged = false;
    for (auto it = rects_.begin(); it != rects_.end(); ++it) {
      const PixelRect both = it->united(pending);
      // Two 10x20 neighbours union to 400 pixels against 200 + 200 and merge; 10x10 squares at x 0
      // and x 20 would need 300 against 200 and stay apart.
      if (both.area() <= it->area() + pending.area()) {
        pending = both;
        // The erase invalidates `it`, so the scan stops here and starts over with the bigger
        // rectangle.
        rects_.erase(it);
        merged = true;
        break;
      }
    }
  }
  rects_.push_back(pending);
  while (rects_.size() > kMaxRects) {
    std::size_t bestA = 0, bestB = 1;
    std::int64_t bestGrowth = std::numeric_limits<std::int64_t>::max();
    for (std::size_t a = 0; a < rects_.size(); ++a) {
      for (std::size_t b = a + 1; b < rects_.size(); ++b) {
        const std::int64_t growth = rects_[a].united(rects_[b]).area() - rects_[a].area() - rects_[b].area();
        if (growth < bestGrowth) bestGrowth = growth, bestA = a, bestB = b;
      }
    }
    const PixelRect both = rects_[bestA].united(rects_[bestB]);
    // bestB is always the larger index, so erasing it first leaves bestA pointing at the right
    // rectangle.
    rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(bestB));
    rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(bestA));
    // The union may now absorb others, so it goes through add() again. Two rectangles left and at
    // most one more comes back, so the nested call starts below the limit.
    add(both);
  }
}

void PixelRegion::add(const PixelRegion& other) {
  for (const PixelRect& r : other.rects_) add(r);
}

std::int64_t PixelRegion::area() const {
  std::int64_t total = 0;
  for (const PixelRect& r : rects_) total += r.area();
  return total;
}

PixelRect PixelRegion::bounds() const {
  PixelRect all;
  for (const PixelRect& r : rects_) all = all.united(r);
  return all;
}

PixelRegion devicePixels(const Damage& damage, float scale, int width, int height) {
  const PixelRect frame{0, 0, width, height};
  if (damage.whole) return PixelRegion(frame);
  // A rectangle the toolkit grew to whole device pixels lands on them only up to float rounding:
  // a thousandth of a pixel of slack keeps it from taking in a neighbouring pixel row.
  constexpr double kSlack = 1e-3;
  PixelRegion region;
  for (const Rect& r : damage.rects) {
    if (std::isnan(r.x) || std::isnan(r.y) || std::isnan(r.width) || std::isnan(r.height)) {
      // Nobody can say where that is: all of it.
      region.add(frame);
      continue;
    }
    if (!(r.width > 0) || !(r.height > 0)) continue;
    // The slack pulls each edge inward before rounding: a left edge computed as 0.9999 becomes 1
    // and a right edge of 11.0001 becomes 11, while 10.2 to 13.2 still grows to 10 to 14.
    const double left = std::floor(static_cast<double>(r.x) * scale + kSlack);
    const double top = std::floor(static_cast<double>(r.y) * scale + kSlack);
    const double right = std::ceil(static_cast<double>(r.right()) * scale - kSlack);
    const double bottom = std::ceil(static_cast<double>(r.bottom()) * scale - kSlack);
    // Clamped while still a double, because converting a value beyond the range of int is
    // undefined.
    auto clamp = [](double v, int hi) { return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(hi))); };
    const int x0 = clamp(left, width), y0 = clamp(top, height);
    // For a rectangle beyond the frame both edges clamp to the same value, so it comes out empty
    // and add() ignores it.
    region.add(PixelRect{x0, y0, clamp(right, width) - x0, clamp(bottom, height) - y0}.intersection(frame));
  }
  return region;
}

}  // namespace gfx

#pragma once
// Plain geometry in logical pixels. A host multiplies by its scale only when it rasterises.

#include <algorithm>
#include <limits>

namespace gfx {

struct Point {
  float x = 0;
  float y = 0;

  friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
  friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
  friend bool operator==(Point, Point) = default;
};

struct Size {
  float width = 0;
  float height = 0;

  friend bool operator==(Size, Size) = default;
};

struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  float right() const { return x + width; }
  float bottom() const { return y + height; }
  Point origin() const { return {x, y}; }
  Size size() const { return {width, height}; }
  Point center() const { return {x + width / 2, y + height / 2}; }
  // Half-open: a point on the right or bottom edge belongs to the neighbour.
  bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < right() && p.y < bottom(); }
  Rect translated(Point d) const { return {x + d.x, y + d.y, width, height}; }
  Rect inflated(float d) const { return {x - d, y - d, width + 2 * d, height + 2 * d}; }
  bool intersects(const Rect& o) const { return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom(); }

  friend bool operator==(const Rect&, const Rect&) = default;
};

// Unbounded extents are infinity; widgets that fill "as much as allowed" must not be given one.
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

}  // namespace gfx

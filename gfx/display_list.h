#pragma once
// DisplayList: one frame's drawing, recorded by the toolkit and rasterised by the host.
//
// The list is plain bytes so that it can cross a C ABI unchanged: a sequence of operations,
// each a one-byte opcode followed by its fields in the encoding of gfx/byte_codec.h (float32
// coordinates, colours as uint32 0xAARRGGBB, not premultiplied; text blocks as
// gfx/text_block.h writes them). Coordinates are logical pixels; the raster multiplies them by
// its scale. Decode with DisplayListReader, which accepts exactly what DisplayList writes and
// throws DecodeError on anything else (so a corrupt list never draws garbage).
//
// Drawing model: operations paint in order over the frame (source-over). Save/Restore bracket
// changes to the clip and the transform; every Save has its Restore. The raster starts with an
// identity transform, no clip and a frame cleared to transparent black.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "gfx/byte_codec.h"
#include "gfx/color.h"
#include "gfx/geometry.h"
#include "gfx/text_block.h"

namespace gfx {

struct GradientStop {
  float offset = 0;  // 0..1 along the gradient line
  Color color;
  friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

namespace op {

struct Save {
  friend bool operator==(const Save&, const Save&) = default;
};
struct Restore {
  friend bool operator==(const Restore&, const Restore&) = default;
};
// Multiplies the current transform by the affine matrix
//   x' = xx * x + xy * y + x0,   y' = yx * x + yy * y + y0.
struct Transform {
  float xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;
  friend bool operator==(const Transform&, const Transform&) = default;
};
// Intersects the clip with a rectangle whose corners are rounded by `radius` (0: square).
struct Clip {
  Rect rect;
  float radius = 0;
  friend bool operator==(const Clip&, const Clip&) = default;
};
// A filled rectangle with corner radius `radius` (0: square).
struct Fill {
  Rect rect;
  float radius = 0;
  Color color;
  friend bool operator==(const Fill&, const Fill&) = default;
};
// The outline of a rounded rectangle, centred on its edge.
struct Stroke {
  Rect rect;
  float radius = 0;
  float width = 1;
  Color color;
  friend bool operator==(const Stroke&, const Stroke&) = default;
};
struct Circle {
  Point center;
  float radius = 0;
  Color color;
  friend bool operator==(const Circle&, const Circle&) = default;
};
// The soft shadow a rounded rectangle lifted by `elevation` logical pixels casts below itself
// (Material elevation: blur and drop grow with it). Paint the shape itself afterwards. It reaches
// at most 1.2 * elevation beyond the rectangle on any side.
struct Shadow {
  Rect rect;
  float radius = 0;
  float elevation = 0;
  Color color{0x40000000};
  friend bool operator==(const Shadow&, const Shadow&) = default;
};
// A rectangle filled with a linear gradient from `from` to `to` (padded beyond its ends).
struct Gradient {
  Rect rect;
  Point from;
  Point to;
  std::vector<GradientStop> stops;
  friend bool operator==(const Gradient&, const Gradient&) = default;
};
// A text block laid out exactly as TextShaper::measure lays it out, with its top-left corner at
// `origin`. An icon is a text in FontFamily::Icons holding the icon's code point.
//
// Colour: with `sweep` false the text is drawn in colors[0]. With `sweep` true the colours sweep
// across the text once, left to right, as `progress` runs from 0 to 1: at 0 the whole text shows
// the last colour; the others enter at the left edge and travel right, until at 1 the whole text
// shows the first colour. Precisely, with G(t) the even gradient through the colours (colors[0]
// at t = 0, the last at t = 1), the point at fraction u of the block's width has the colour
// G(clamp(u - 2 * progress + 1, 0, 1)).
struct Text {
  Point origin;
  TextBlock block;
  std::vector<Color> colors;
  bool sweep = false;
  float progress = 0;
  friend bool operator==(const Text&, const Text&) = default;
};

}  // namespace op

using DisplayOp = std::variant<op::Save, op::Restore, op::Transform, op::Clip, op::Fill, op::Stroke, op::Circle,
                               op::Shadow, op::Gradient, op::Text>;

class DisplayList {
 public:
  void add(const DisplayOp& op);

  // Shorthands for the common cases.
  void save() { add(op::Save{}); }
  void restore() { add(op::Restore{}); }
  void translate(Point d) { add(op::Transform{.x0 = d.x, .y0 = d.y}); }
  void clip(Rect r, float radius = 0) { add(op::Clip{r, radius}); }
  void fill(Rect r, Color c, float radius = 0) { add(op::Fill{r, radius, c}); }

  std::span<const std::uint8_t> bytes() const { return bytes_; }
  bool empty() const { return bytes_.empty(); }
  void clear() { bytes_.clear(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Decodes a list of bytes one operation at a time. The bytes must outlive the reader.
class DisplayListReader {
 public:
  explicit DisplayListReader(std::span<const std::uint8_t> bytes) : in_(bytes) {}

  bool atEnd() const { return in_.atEnd(); }
  // Where the next operation starts in the bytes.
  std::size_t position() const { return in_.position(); }
  // The next operation; throws DecodeError on a truncated or unknown operation.
  DisplayOp next();

  // All operations of a list; throws like next().
  static std::vector<DisplayOp> decode(std::span<const std::uint8_t> bytes);

 private:
  ByteReader in_;
};

// Where an operation may change pixels, in the coordinates it is drawn in (before the transform
// and the clips it is drawn under), for every raster that keeps to the drawing model above. A
// text needs its ink box (TextMetrics::ink of its block), which the list does not hold. Save,
// Restore, Transform and Clip change no pixel by themselves: an empty rectangle.
Rect paintedArea(const DisplayOp& op, const Rect& textInk = {});

// The bounds of `r` under the affine transform `m`.
Rect transformedBounds(const op::Transform& m, const Rect& r);

}  // namespace gfx

/*
 * Turns drawing operations into bytes and back, and works out the area an operation may touch.
 * DisplayList::add writes the operation's variant index as its opcode and lets Writer append the
 * fields; DisplayListReader::next has Reader switch on that byte and take the fields back in the
 * same order. Writer and Reader therefore have to change together, and reordering DisplayOp
 * changes the opcodes in the bytes. Apart from the encoding, paintedArea bounds an operation
 * before its transform, and transformedBounds carries a rectangle through one.
 */
#include "gfx/display_list.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace gfx {

namespace {

// The opcode of an operation is its index in DisplayOp, so the two cannot drift apart.
template <class T, std::size_t I = 0>
constexpr std::uint8_t opcodeOf() {
  // Tries the alternatives in turn: Transform differs from those at 0 and 1, so its opcode is 2. A
  // type that is not in DisplayOp runs past the last alternative and does not compile.
  if constexpr (std::is_same_v<std::variant_alternative_t<I, DisplayOp>, T>) {
    return I;
  } else {
    return opcodeOf<T, I + 1>();
  }
}

// Appends the fields of one operation, without the opcode. Nothing in the bytes marks a field, so
// two floats swapped here but not in Reader would decode without an error, into the wrong members.
struct Writer {
  ByteWriter& out;

  void color(Color c) { out.put(c.argb); }
  void point(Point p) { out.put(p.x), out.put(p.y); }
  void rect(const Rect& r) { out.put(r.x), out.put(r.y), out.put(r.width), out.put(r.height); }

  // Save and Restore have no fields: the opcode byte is the whole operation.
  void operator()(const op::Save&) {}
  void operator()(const op::Restore&) {}
  void operator()(const op::Transform& t) {
    out.put(t.xx), out.put(t.yx), out.put(t.xy), out.put(t.yy), out.put(t.x0), out.put(t.y0);
  }
  void operator()(const op::Clip& c) { rect(c.rect), out.put(c.radius); }
  void operator()(const op::Fill& f) { rect(f.rect), out.put(f.radius), color(f.color); }
  void operator()(const op::Stroke& s) { rect(s.rect), out.put(s.radius), out.put(s.width), color(s.color); }
  void operator()(const op::Circle& c) { point(c.center), out.put(c.radius), color(c.color); }
  void operator()(const op::Shadow& s) { rect(s.rect), out.put(s.radius), out.put(s.elevation), color(s.color); }
  void operator()(const op::Gradient& g) {
    rect(g.rect), point(g.from), point(g.to);
    out.putCount(g.stops.size());
    for (const auto& s : g.stops) out.put(s.offset), color(s.color);
  }
  void operator()(const op::Text& t) {
    point(t.origin);
    writeTextBlock(out, t.block);
    out.putCount(t.colors.size());
    for (Color c : t.colors) color(c);
    // Stored as an explicit byte, since the size of bool is up to the compiler.
    out.put(static_cast<std::uint8_t>(t.sweep ? 1 : 0));
    out.put(t.progress);
  }
};

struct Reader {
  ByteReader& in;

  Color color() { return {in.get<std::uint32_t>()}; }
  Point point() {
    const float x = in.get<float>();
    return {x, in.get<float>()};
  }
  Rect rect() {
    const float x = in.get<float>(), y = in.get<float>(), w = in.get<float>();
    return {x, y, w, in.get<float>()};
  }
  float f32() { return in.get<float>(); }

  DisplayOp next() {
    switch (in.get<std::uint8_t>()) {
      case opcodeOf<op::Save>(): return op::Save{};
      case opcodeOf<op::Restore>(): return op::Restore{};
      case opcodeOf<op::Transform>(): {
        op::Transform t;
        // The comma operator runs these reads from left to right, which must match the order in
        // Writer.
        t.xx = f32(), t.yx = f32(), t.xy = f32(), t.yy = f32(), t.x0 = f32(), t.y0 = f32();
        return t;
      }
      case opcodeOf<op::Clip>(): {
        op::Clip c;
        c.rect = rect(), c.radius = f32();
        return c;
      }
      case opcodeOf<op::Fill>(): {
        op::Fill f;
        f.rect = rect(), f.radius = f32(), f.color = color();
        return f;
      }
      case opcodeOf<op::Stroke>(): {
        op::Stroke s;
        s.rect = rect(), s.radius = f32(), s.width = f32(), s.color = color();
        return s;
      }
      case opcodeOf<op::Circle>(): {
        op::Circle c;
        c.center = point(), c.radius = f32(), c.color = color();
        return c;
      }
      case opcodeOf<op::Shadow>(): {
        op::Shadow s;
        s.rect = rect(), s.radius = f32(), s.elevation = f32(), s.color = color();
        return s;
      }
      case opcodeOf<op::Gradient>(): {
        op::Gradient g;
        g.rect = rect(), g.from = point(), g.to = point();
        // A stop takes 8 bytes, a float offset and a uint32 colour. With 20 bytes left, a count of
        // 3 needs 24 and throws before anything is reserved.
        const std::uint32_t n = in.getCount(8);
        g.stops.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) {
          GradientStop s;
          s.offset = f32(), s.color = color();
          g.stops.push_back(s);
        }
        return g;
      }
      case opcodeOf<op::Text>(): {
        op::Text t;
        t.origin = point();
        t.block = readTextBlock(in);
        const std::uint32_t n = in.getCount(4);
        t.colors.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) t.colors.push_back(color());
        t.sweep = in.get<std::uint8_t>() != 0;
        t.progress = f32();
        // Text that does not sweep is drawn in colors[0], so at least one colour has to be there.
        if (t.colors.empty()) throw DecodeError("display list: text without a colour");
        return t;
      }
      // Operations carry no length, so an unknown one cannot be skipped and decoding has to stop
      // here.
      default: throw DecodeError("display list: unknown operation");
    }
  }
};

// Gives the same rectangle with sizes that are not negative: x = 10 with width -4 becomes x = 6
// with width 4. The edge moves first, while the width still has its sign.
Rect normalized(Rect r) {
  if (r.width < 0) r.x += r.width, r.width = -r.width;
  if (r.height < 0) r.y += r.height, r.height = -r.height;
  return r;
}

struct Area {
  Rect textInk;

  Rect operator()(const op::Save&) const { return {}; }
  Rect operator()(const op::Restore&) const { return {}; }
  Rect operator()(const op::Transform&) const { return {}; }
  Rect operator()(const op::Clip&) const { return {}; }
  Rect operator()(const op::Fill& f) const { return normalized(f.rect); }
  // The outline is centred on the edge, so half its width lies outside: a width of 4 adds 2 on
  // each side.
  Rect operator()(const op::Stroke& s) const { return normalized(s.rect).inflated(std::abs(s.width) / 2); }
  Rect operator()(const op::Circle& c) const {
    const float r = std::abs(c.radius);
    return {c.center.x - r, c.center.y - r, 2 * r, 2 * r};
  }
  Rect operator()(const op::Shadow& s) const {
    // An elevation of 10 reaches 12 beyond each side; at zero or below the area is empty.
    return s.elevation > 0 ? normalized(s.rect).inflated(1.2f * s.elevation) : Rect{};
  }
  Rect operator()(const op::Gradient& g) const { return normalized(g.rect); }
  // The ink box is relative to the block's top-left corner, so it is moved to the origin.
  Rect operator()(const op::Text& t) const { return textInk.translated(t.origin); }
};

}  // namespace

Rect paintedArea(const DisplayOp& op, const Rect& textInk) { return std::visit(Area{textInk}, op); }

// Maps all four corners and takes their extremes, because a rotation can make any corner the
// outermost. A 10 x 20 rectangle at the origin under x' = -y, y' = x gets left -20, top 0, width
// 20 and height 10.
Rect transformedBounds(const op::Transform& m, const Rect& r) {
  float left = kInfinity, top = kInfinity, right = -kInfinity, bottom = -kInfinity;
  for (const Point p : {Point{r.x, r.y}, Point{r.right(), r.y}, Point{r.x, r.bottom()}, Point{r.right(), r.bottom()}}) {
    const float x = m.xx * p.x + m.xy * p.y + m.x0, y = m.yx * p.x + m.yy * p.y + m.y0;
    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
  }
  return {left, top, right - left, bottom - top};
}

void DisplayList::add(const DisplayOp& op) {
  // Writes straight into bytes_, so each operation lands after those already recorded.
  ByteWriter out(bytes_);
  out.put(static_cast<std::uint8_t>(op.index()));
  std::visit(Writer{out}, op);
}

// Reader holds in_ by reference, so the position it reaches is where the next call starts.
DisplayOp DisplayListReader::next() { return Reader{in_}.next(); }

// Empty input gives an empty vector. If a later operation is malformed the exception leaves this
// function, and the operations decoded before it are not returned.
std::vector<DisplayOp> DisplayListReader::decode(std::span<const std::uint8_t> bytes) {
  DisplayListReader reader(bytes);
  std::vector<DisplayOp> ops;
  while (!reader.atEnd()) ops.push_back(reader.next());
  return ops;
}

}  // namespace gfx

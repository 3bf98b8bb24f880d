/*
 * Encodes drawing operations as a flat run of bytes and decodes them again. An operation is one
 * opcode byte followed by its fields, with no length or padding, so the reader finds the next one
 * only by reading every field in the order and width it was written. Writer and ReaderAccess
 * therefore have to change together. Reading checks the bytes left before it takes them and throws
 * DisplayListError on malformed input.
 */
#include "ui/display_list.h"

#include <bit>
#include <cstring>
#include <type_traits>

namespace ui {

static_assert(std::endian::native == std::endian::little, "the display list encoding is little-endian");

namespace {

// The opcode of an operation is its index in DisplayOp, so the two cannot drift apart.
template <class T, std::size_t I = 0>
constexpr std::uint8_t opcodeOf() {
  // Walks the variant until it meets T; a type that is not in DisplayOp fails to compile.
  // Reordering DisplayOp changes the opcodes, so bytes encoded under the old order no longer
  // decode.
  if constexpr (std::is_same_v<std::variant_alternative_t<I, DisplayOp>, T>) {
    return I;
  } else {
    return opcodeOf<T, I + 1>();
  }
}

// Appends to the caller's vector and doubles as the visitor for add(). The comma operator runs
// left to right, so the fields go out in the order they are listed.
class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}

  void u8(std::uint8_t v) { out_.push_back(v); }
  void u32(std::uint32_t v) { raw(&v, 4); }
  void f32(float v) { raw(&v, 4); }
  void color(Color c) { u32(c.argb); }
  void point(Point p) { f32(p.x), f32(p.y); }
  void rect(const Rect& r) { f32(r.x), f32(r.y), f32(r.width), f32(r.height); }
  // The length goes first and there is no terminator, so the text may contain zero bytes.
  void string(const std::string& s) {
    u32(static_cast<std::uint32_t>(s.size()));
    raw(s.data(), s.size());
  }
  void block(const TextBlock& b) {
    string(b.text);
    u8(static_cast<std::uint8_t>(b.font.family));
    f32(b.font.size);
    // Weight and line count take four bytes here although the reader narrows them to 16 bits.
    u32(b.font.weight);
    u8(b.font.italic ? 1 : 0);
    f32(b.maxWidth);
    u32(b.maxLines);
    u8(static_cast<std::uint8_t>(b.align));
  }

  void operator()(const op::Save&) {}
  void operator()(const op::Restore&) {}
  void operator()(const op::Transform& t) { f32(t.xx), f32(t.yx), f32(t.xy), f32(t.yy), f32(t.x0), f32(t.y0); }
  void operator()(const op::Clip& c) { rect(c.rect), f32(c.radius); }
  void operator()(const op::Fill& f) { rect(f.rect), f32(f.radius), color(f.color); }
  void operator()(const op::Stroke& s) { rect(s.rect), f32(s.radius), f32(s.width), color(s.color); }
  void operator()(const op::Circle& c) { point(c.center), f32(c.radius), color(c.color); }
  void operator()(const op::Shadow& s) { rect(s.rect), f32(s.radius), f32(s.elevation), color(s.color); }
  void operator()(const op::Gradient& g) {
    rect(g.rect), point(g.from), point(g.to);
    u32(static_cast<std::uint32_t>(g.stops.size()));
    for (const auto& s : g.stops) f32(s.offset), color(s.color);
  }
  void operator()(const op::Text& t) {
    point(t.origin);
    block(t.block);
    u32(static_cast<std::uint32_t>(t.colors.size()));
    for (Color c : t.colors) color(c);
    u8(t.sweep ? 1 : 0);
    f32(t.progress);
  }

 private:
  void raw(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }
  std::vector<std::uint8_t>& out_;
};

}  // namespace

// A Save is just its opcode; a Fill takes 25 bytes: 1 for the opcode, 16 for the rectangle, 4 for
// the radius and 4 for the colour.
void DisplayList::add(const DisplayOp& op) {
  bytes_.push_back(static_cast<std::uint8_t>(op.index()));
  std::visit(Writer(bytes_), op);
}

// Reads through the reader's own position, so progress lasts from one operation to the next. After
// an exception that position may be in the middle of an operation, and reading cannot sensibly go
// on.
struct ReaderAccess {
  DisplayListReader& r;

  void need(std::size_t n) {
    // Compares with the remainder instead of adding n to the position, which could wrap around for
    // a huge n.
    if (r.bytes_.size() - r.pos_ < n) throw DisplayListError("display list: truncated operation");
  }
  std::uint8_t u8() {
    need(1);
    return r.bytes_[r.pos_++];
  }
  template <class T>
  T word() {
    need(4);
    T v;
    // Copied because a word can start at any byte offset, where a direct load might be misaligned.
    std::memcpy(&v, r.bytes_.data() + r.pos_, 4);
    r.pos_ += 4;
    return v;
  }
  std::uint32_t u32() { return word<std::uint32_t>(); }
  float f32() { return word<float>(); }
  Color color() { return {u32()}; }
  Point point() {
    float x = f32();
    return {x, f32()};
  }
  Rect rect() {
    float x = f32(), y = f32(), w = f32();
    return {x, y, w, f32()};
  }
  // A count of elements of at least `each` bytes, checked against what is left so that a corrupt
  // count cannot make us allocate gigabytes.
  std::uint32_t count(std::size_t each) {
    std::uint32_t n = u32();
    // A count of 1000 stops at 8 bytes apiece is refused unless 8000 bytes are left.
    // Variable-sized elements must pass their smallest size.
    need(static_cast<std::size_t>(n) * each);
    return n;
  }
  std::string string() {
    std::uint32_t n = count(1);
    std::string s(reinterpret_cast<const char*>(r.bytes_.data() + r.pos_), n);
    r.pos_ += n;
    return s;
  }
  template <class E>
  E enumeration(std::uint8_t last) {
    std::uint8_t v = u8();
    // Only the upper end is checked, so `last` has to be the highest enumerator; a new one added
    // after it would be rejected until the caller is changed.
    if (v > last) throw DisplayListError("display list: bad enumeration value");
    return static_cast<E>(v);
  }
  TextBlock block() {
    TextBlock b;
    b.text = string();
    b.font.family = enumeration<FontFamily>(static_cast<std::uint8_t>(FontFamily::Icons));
    b.font.size = f32();
    b.font.weight = static_cast<std::uint16_t>(u32());
    b.font.italic = u8() != 0;
    b.maxWidth = f32();
    b.maxLines = static_cast<std::uint16_t>(u32());
    b.align = enumeration<TextAlign>(static_cast<std::uint8_t>(TextAlign::End));
    return b;
  }

  DisplayOp next() {
    // The labels are compile-time constants from opcodeOf, so they follow the variant's order by
    // themselves. A new operation needs a case here and an overload in Writer.
    switch (u8()) {
      case opcodeOf<op::Save>(): return op::Save{};
      case opcodeOf<op::Restore>(): return op::Restore{};
      case opcodeOf<op::Transform>(): {
        op::Transform t;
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
        // A stop is an offset and a colour, 4 bytes each.
        std::uint32_t n = count(8);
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
        t.block = block();
        std::uint32_t n = count(4);
        for (std::uint32_t i = 0; i < n; ++i) t.colors.push_back(color());
        t.sweep = u8() != 0;
        t.progress = f32();
        // Lets code that draws decoded text count on at least one colour.
        if (t.colors.empty()) throw DisplayListError("display list: text without a colour");
        return t;
      }
      default: throw DisplayListError("display list: unknown operation");
    }
  }
};

DisplayOp DisplayListReader::next() { return ReaderAccess{*this}.next(); }

// Gives all the operations or none, since an exception discards those already read. Empty input
// gives an empty list.
std::vector<DisplayOp> DisplayListReader::decode(std::span<const std::uint8_t> bytes) {
  DisplayListReader reader(bytes);
  std::vector<DisplayOp> ops;
  while (!reader.atEnd()) ops.push_back(reader.next());
  return ops;
}

}  // namespace ui

/*
 * Carries text shaping calls as bytes. An encode function writes a call number and the arguments,
 * answerShaping() reads them, asks the shaper and writes the result, and a decode function reads
 * that result. An answer does not say which call it belongs to, so the caller must pair encoder
 * and decoder itself. Fields have no names in the bytes either: their order and widths must match
 * between writer and reader.
 */
#include "gfx/shaping_messages.h"

namespace gfx {

namespace {

// These numbers are the first byte of a request, so both sides must agree on them. Zero names no
// call and is refused like other unknown values.
enum class Call : std::uint8_t { Measure = 1, Caret = 2, HitIndex = 3, CursorStops = 4 };

ByteWriter start(Call call) {
  ByteWriter out;
  out.put(static_cast<std::uint8_t>(call));
  return out;
}

}  // namespace

std::vector<std::uint8_t> encodeMeasure(const TextBlock& block) {
  auto out = start(Call::Measure);
  writeTextBlock(out, block);
  return out.take();
}

std::vector<std::uint8_t> encodeCaret(const TextBlock& block, std::size_t index) {
  auto out = start(Call::Caret);
  writeTextBlock(out, block);
  // Sent as 64 bits whatever the width of size_t, so the layout does not depend on how either side
  // was built.
  out.put(static_cast<std::uint64_t>(index));
  return out.take();
}

std::vector<std::uint8_t> encodeHitIndex(const TextBlock& block, Point point) {
  auto out = start(Call::HitIndex);
  writeTextBlock(out, block);
  out.put(point.x);
  out.put(point.y);
  return out.take();
}

std::vector<std::uint8_t> encodeCursorStops(std::string_view text) {
  auto out = start(Call::CursorStops);
  out.putString(text);
  return out.take();
}

// Each case reads its arguments in the order the matching encoder wrote them, calls the shaper
// once and writes the answer in the order its decoder reads.
std::vector<std::uint8_t> answerShaping(TextShaper& shaper, std::span<const std::uint8_t> request) {
  ByteReader in(request);
  ByteWriter out;
  // The enum has a fixed underlying type, so casting an unlisted byte to it is well defined and
  // ends in the default branch.
  switch (static_cast<Call>(in.get<std::uint8_t>())) {
    case Call::Measure: {
      const auto block = readTextBlock(in);
      // Checked before the shaper is called, so that a request with bytes left over costs no
      // shaping.
      in.expectEnd();
      const auto metrics = shaper.measure(block);
      out.put(metrics.size.width);
      out.put(metrics.size.height);
      out.put(metrics.ink.x);
      out.put(metrics.ink.y);
      out.put(metrics.ink.width);
      out.put(metrics.ink.height);
      out.put(static_cast<std::uint8_t>(metrics.truncated));
      // The count goes ahead of the lines because decodeMetrics() needs it to know how many to
      // read; with zero lines the answer ends here.
      out.put(static_cast<std::uint32_t>(metrics.lines.size()));
      for (const auto& line : metrics.lines) {
        out.put(static_cast<std::uint64_t>(line.start));
        out.put(static_cast<std::uint64_t>(line.end));
        out.put(line.left);
        out.put(line.top);
        out.put(line.width);
        out.put(line.height);
        out.put(line.baseline);
      }
      break;
    }
    case Call::Caret: {
      const auto block = readTextBlock(in);
      const auto index = in.get<std::uint64_t>();
      in.expectEnd();
      const auto caret = shaper.caret(block, static_cast<std::size_t>(index));
      out.put(caret.x);
      out.put(caret.top);
      out.put(caret.height);
      break;
    }
    case Call::HitIndex: {
      const auto block = readTextBlock(in);
      const float x = in.get<float>();
      const float y = in.get<float>();
      in.expectEnd();
      // The answer is a lone 64-bit index, read back by decodeIndex().
      out.put(static_cast<std::uint64_t>(shaper.hitIndex(block, Point{x, y})));
      break;
    }
    case Call::CursorStops: {
      const auto text = in.getString();
      in.expectEnd();
      const auto stops = shaper.cursorStops(text);
      out.put(static_cast<std::uint32_t>(stops.size()));
      for (auto stop : stops) out.put(static_cast<std::uint64_t>(stop));
      break;
    }
    default:
      throw DecodeError("unknown shaping request");
  }
  return out.take();
}

// Mirrors the Measure case of answerShaping() field by field; a field added to one must be added
// to the other at the same place.
TextMetrics decodeMetrics(std::span<const std::uint8_t> bytes) {
  ByteReader in(bytes);
  TextMetrics metrics;
  metrics.size.width = in.get<float>();
  metrics.size.height = in.get<float>();
  metrics.ink.x = in.get<float>();
  metrics.ink.y = in.get<float>();
  metrics.ink.width = in.get<float>();
  metrics.ink.height = in.get<float>();
  // Any value but zero reads as true.
  metrics.truncated = in.get<std::uint8_t>() != 0;
  // The size must follow the fields read below: 8 + 8 + 5 * 4 = 36.
  const auto count = in.getCount(36);  // two uint64 offsets and five floats a line
  metrics.lines.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    LineMetrics line;
    line.start = static_cast<std::size_t>(in.get<std::uint64_t>());
    line.end = static_cast<std::size_t>(in.get<std::uint64_t>());
    line.left = in.get<float>();
    line.top = in.get<float>();
    line.width = in.get<float>();
    line.height = in.get<float>();
    line.baseline = in.get<float>();
    metrics.lines.push_back(line);
  }
  in.expectEnd();
  return metrics;
}

// Reads the answer to a Caret request: three floats and nothing after them.
Caret decodeCaret(std::span<const std::uint8_t> bytes) {
  ByteReader in(bytes);
  Caret caret;
  caret.x = in.get<float>();
  caret.top = in.get<float>();
  caret.height = in.get<float>();
  in.expectEnd();
  return caret;
}

std::size_t decodeIndex(std::span<const std::uint8_t> bytes) {
  ByteReader in(bytes);
  const auto index = in.get<std::uint64_t>();
  in.expectEnd();
  return static_cast<std::size_t>(index);
}

std::vector<std::size_t> decodeStops(std::span<const std::uint8_t> bytes) {
  ByteReader in(bytes);
  // Each stop takes one uint64, hence 8 bytes an entry. A count of zero gives an empty vector.
  const auto count = in.getCount(8);
  std::vector<std::size_t> stops;
  stops.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) stops.push_back(static_cast<std::size_t>(in.get<std::uint64_t>()));
  in.expectEnd();
  return stops;
}

}  // namespace gfx

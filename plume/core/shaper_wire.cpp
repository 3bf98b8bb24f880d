/*
 * Turns text shaping calls into bytes and back. A request is one byte naming the call, then its
 * arguments; answerShaping decodes it, runs the shaper and encodes the result, which the matching
 * decode function reads on the other side. Fields have no names or tags, so each writer and its
 * reader must keep the same order and widths. Answers do not say which call they belong to, so the
 * caller must pair each with the right decoder.
 */
#include "plume/core/shaper_wire.h"

#include "plume/core/wire.h"

namespace plume {

namespace {

// These values are the first byte of a request; renumbering them breaks an application and engine
// that were not built together.
enum class Call : std::uint8_t { Measure = 1, Caret = 2, HitIndex = 3, CursorStops = 4 };

// Numbers put without a cast take the width of the field's own type, so changing such a type in
// ui::TextBlock changes the format and must be matched in getBlock.
void putBlock(WireWriter& out, const ui::TextBlock& block) {
  out.putString(block.text);
  out.put(static_cast<std::uint8_t>(block.font.family));
  out.put(block.font.size);
  out.put(block.font.weight);
  out.put(static_cast<std::uint8_t>(block.font.italic));
  out.put(block.maxWidth);
  out.put(block.maxLines);
  out.put(static_cast<std::uint8_t>(block.align));
}

// Reads exactly what putBlock wrote. The text "abc" takes 4 + 3 bytes and the other fields 1 + 4 +
// 2 + 1 + 4 + 2 + 1, which makes 22.
ui::TextBlock getBlock(WireReader& in) {
  ui::TextBlock block;
  block.text = in.getString();
  block.font.family = static_cast<ui::FontFamily>(in.get<std::uint8_t>());
  block.font.size = in.get<float>();
  block.font.weight = in.get<std::uint16_t>();
  block.font.italic = in.get<std::uint8_t>() != 0;
  block.maxWidth = in.get<float>();
  block.maxLines = in.get<std::uint16_t>();
  block.align = static_cast<ui::TextAlign>(in.get<std::uint8_t>());
  return block;
}

WireWriter start(Call call) {
  WireWriter out;
  out.put(static_cast<std::uint8_t>(call));
  return out;
}

// Complements the reader's own check: get throws when bytes are lacking, this when some are left
// over. Answering calls it before the shaper, so a request of the wrong length does no shaping.
void finish(const WireReader& in) {
  if (!in.atEnd()) throw WireError("message has trailing bytes");
}

}  // namespace

std::vector<std::uint8_t> encodeMeasure(const ui::TextBlock& block) {
  auto out = start(Call::Measure);
  putBlock(out, block);
  return out.take();
}

std::vector<std::uint8_t> encodeCaret(const ui::TextBlock& block, std::size_t index) {
  auto out = start(Call::Caret);
  putBlock(out, block);
  // Indexes travel as 64 bits, whatever the width of size_t on either side.
  out.put(static_cast<std::uint64_t>(index));
  return out.take();
}

std::vector<std::uint8_t> encodeHitIndex(const ui::TextBlock& block, ui::Point point) {
  auto out = start(Call::HitIndex);
  putBlock(out, block);
  out.put(point.x);
  out.put(point.y);
  return out.take();
}

std::vector<std::uint8_t> encodeCursorStops(std::string_view text) {
  auto out = start(Call::CursorStops);
  out.putString(text);
  return out.take();
}

std::vector<std::uint8_t> answerShaping(ui::TextShaper& shaper, std::span<const std::uint8_t> request) {
  WireReader in(request);
  WireWriter out;
  // An empty request already throws here, as get finds no byte to read.
  switch (static_cast<Call>(in.get<std::uint8_t>())) {
    case Call::Measure: {
      const auto block = getBlock(in);
      finish(in);
      const auto metrics = shaper.measure(block);
      out.put(metrics.size.width);
      out.put(metrics.size.height);
      out.put(static_cast<std::uint8_t>(metrics.truncated));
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
      const auto block = getBlock(in);
      const auto index = in.get<std::uint64_t>();
      finish(in);
      const auto caret = shaper.caret(block, static_cast<std::size_t>(index));
      out.put(caret.x);
      out.put(caret.top);
      out.put(caret.height);
      break;
    }
    case Call::HitIndex: {
      const auto block = getBlock(in);
      const float x = in.get<float>();
      const float y = in.get<float>();
      finish(in);
      out.put(static_cast<std::uint64_t>(shaper.hitIndex(block, ui::Point{x, y})));
      break;
    }
    case Call::CursorStops: {
      const auto text = in.getString();
      finish(in);
      const auto stops = shaper.cursorStops(text);
      out.put(static_cast<std::uint32_t>(stops.size()));
      for (auto stop : stops) out.put(static_cast<std::uint64_t>(stop));
      break;
    }
    default:
      throw WireError("unknown shaping request");
  }
  return out.take();
}

ui::TextMetrics decodeMetrics(std::span<const std::uint8_t> bytes) {
  WireReader in(bytes);
  ui::TextMetrics metrics;
  metrics.size.width = in.get<float>();
  metrics.size.height = in.get<float>();
  metrics.truncated = in.get<std::uint8_t>() != 0;
  const auto count = in.get<std::uint32_t>();
  // A count larger than the lines that follow ends in a WireError from get, and no partial metrics
  // are returned.
  for (std::uint32_t i = 0; i < count; ++i) {
    ui::LineMetrics line;
    line.start = static_cast<std::size_t>(in.get<std::uint64_t>());
    line.end = static_cast<std::size_t>(in.get<std::uint64_t>());
    line.left = in.get<float>();
    line.top = in.get<float>();
    line.width = in.get<float>();
    line.height = in.get<float>();
    line.baseline = in.get<float>();
    metrics.lines.push_back(line);
  }
  finish(in);
  return metrics;
}

ui::Caret decodeCaret(std::span<const std::uint8_t> bytes) {
  WireReader in(bytes);
  ui::Caret caret;
  caret.x = in.get<float>();
  caret.top = in.get<float>();
  caret.height = in.get<float>();
  finish(in);
  return caret;
}

// Accepts exactly eight bytes, the whole answer to a hit index request.
std::size_t decodeIndex(std::span<const std::uint8_t> bytes) {
  WireReader in(bytes);
  const auto index = in.get<std::uint64_t>();
  finish(in);
  return static_cast<std::size_t>(index);
}

// Expects a 32-bit count and then 64-bit stops: three stops take 4 + 3 * 8 = 28 bytes.
std::vector<std::size_t> decodeStops(std::span<const std::uint8_t> bytes) {
  WireReader in(bytes);
  const auto count = in.get<std::uint32_t>();
  std::vector<std::size_t> stops;
  stops.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) stops.push_back(static_cast<std::size_t>(in.get<std::uint64_t>()));
  finish(in);
  return stops;
}

}  // namespace plume

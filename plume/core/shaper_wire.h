#pragma once
// Text shaping across the application ABI: the application's TextShaper calls become request
// bytes, the engine answers them with its raster's shaper, and the answer comes back as bytes.
// Both sides use these functions, so the encoding has one definition.

#include <cstdint>
#include <span>
#include <vector>

#include "ui/text_shaper.h"

namespace plume {

// Encodes each call of ui::TextShaper as a request.
std::vector<std::uint8_t> encodeMeasure(const ui::TextBlock& block);
std::vector<std::uint8_t> encodeCaret(const ui::TextBlock& block, std::size_t index);
std::vector<std::uint8_t> encodeHitIndex(const ui::TextBlock& block, ui::Point point);
std::vector<std::uint8_t> encodeCursorStops(std::string_view text);

// Engine side: performs the request on `shaper` and encodes its answer. Throws WireError on a
// malformed request.
std::vector<std::uint8_t> answerShaping(ui::TextShaper& shaper, std::span<const std::uint8_t> request);

// Application side: decodes the answers. Throw WireError on malformed bytes.
ui::TextMetrics decodeMetrics(std::span<const std::uint8_t> bytes);
ui::Caret decodeCaret(std::span<const std::uint8_t> bytes);
std::size_t decodeIndex(std::span<const std::uint8_t> bytes);
std::vector<std::size_t> decodeStops(std::span<const std::uint8_t> bytes);

}  // namespace plume

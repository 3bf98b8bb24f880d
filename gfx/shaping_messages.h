#pragma once
// Text shaping across the application ABI: the application's TextShaper calls become request
// bytes, the engine answers them with its raster's shaper, and the answer comes back as bytes.
// Both sides use these functions, so the encoding has one definition (gfx/byte_codec.h, text
// blocks as gfx/text_block.h writes them).

#include <cstdint>
#include <span>
#include <vector>

#include "gfx/text_shaper.h"

namespace gfx {

// Encodes each call of TextShaper as a request.
std::vector<std::uint8_t> encodeMeasure(const TextBlock& block);
std::vector<std::uint8_t> encodeCaret(const TextBlock& block, std::size_t index);
std::vector<std::uint8_t> encodeHitIndex(const TextBlock& block, Point point);
std::vector<std::uint8_t> encodeCursorStops(std::string_view text);

// Engine side: performs the request on `shaper` and encodes its answer. Throws DecodeError on a
// malformed request.
std::vector<std::uint8_t> answerShaping(TextShaper& shaper, std::span<const std::uint8_t> request);

// Application side: decodes the answers. Throw DecodeError on malformed bytes.
TextMetrics decodeMetrics(std::span<const std::uint8_t> bytes);
Caret decodeCaret(std::span<const std::uint8_t> bytes);
std::size_t decodeIndex(std::span<const std::uint8_t> bytes);
std::vector<std::size_t> decodeStops(std::span<const std::uint8_t> bytes);

}  // namespace gfx

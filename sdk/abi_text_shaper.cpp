/*
 * Turns text measurement calls into encoded requests, sends each through one synchronous call to
 * the engine's shape function and decodes the bytes that come back. A refused request becomes a
 * ServiceError before any decoding is tried.
 */
#include "sdk/abi_text_shaper.h"

#include <string>

#include "gfx/shaping_messages.h"
#include "sdk/app_services.h"

namespace sdk {

namespace {

// The status starts as an error, so an engine that returns without completing makes ask throw
// instead of handing an empty reply to a decoder.
struct Answer {
  std::uint32_t status = PLUME_STATUS_ERROR;
  std::vector<std::uint8_t> data;
};

// The context is the Answer on ask's stack, so this must run before shape returns.
void take(void* context, std::uint32_t status, const std::uint8_t* data, std::size_t size) {
  auto& answer = *static_cast<Answer*>(context);
  answer.status = status;
  answer.data.assign(data, data + size);
}

}  // namespace

std::vector<std::uint8_t> AbiTextShaper::ask(const std::vector<std::uint8_t>& request) {
  Answer answer;
  api_.shape(api_.host, request.data(), request.size(), PlumeCompletion{&take, &answer});
  if (answer.status != PLUME_STATUS_OK) {
    throw ServiceError("text shaping failed: " + std::string(answer.data.begin(), answer.data.end()));
  }
  return std::move(answer.data);
}

ui::TextMetrics AbiTextShaper::measure(const ui::TextBlock& block) { return gfx::decodeMetrics(ask(gfx::encodeMeasure(block))); }

ui::Caret AbiTextShaper::caret(const ui::TextBlock& block, std::size_t index) {
  return gfx::decodeCaret(ask(gfx::encodeCaret(block, index)));
}

std::size_t AbiTextShaper::hitIndex(const ui::TextBlock& block, ui::Point point) {
  return gfx::decodeIndex(ask(gfx::encodeHitIndex(block, point)));
}

std::vector<std::size_t> AbiTextShaper::cursorStops(std::string_view text) {
  return gfx::decodeStops(ask(gfx::encodeCursorStops(text)));
}

}  // namespace sdk

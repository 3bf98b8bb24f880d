#pragma once
// The toolkit's TextShaper, answered by the engine's shaper across the ABI (synchronously: the
// engine answers during the call).

#include "plume/app_abi.h"
#include "ui/drawing.h"

namespace sdk {

class AbiTextShaper : public ui::TextShaper {
 public:
  explicit AbiTextShaper(const PlumeHostApi& api) : api_(api) {}

  ui::TextMetrics measure(const ui::TextBlock& block) override;
  ui::Caret caret(const ui::TextBlock& block, std::size_t index) override;
  std::size_t hitIndex(const ui::TextBlock& block, ui::Point point) override;
  std::vector<std::size_t> cursorStops(std::string_view text) override;

 private:
  // Throws ServiceError when the engine refuses the request.
  std::vector<std::uint8_t> ask(const std::vector<std::uint8_t>& request);

  const PlumeHostApi& api_;
};

}  // namespace sdk

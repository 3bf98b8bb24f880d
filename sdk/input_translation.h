#pragma once
// The ABI's input events as the toolkit's input events.

#include <optional>

#include "plume/app_abi.h"
#include "ui/input_event.h"

namespace sdk {

// Nothing for kinds the toolkit does not take (and for unknown kinds, which a newer engine may
// send).
std::optional<ui::InputEvent> toInputEvent(const PlumeInputEvent& event);

}  // namespace sdk

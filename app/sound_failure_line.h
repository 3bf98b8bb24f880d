#pragma once
// The line that says why a play cannot be heard ("No sound device: …", "This sentence has no
// sound."), alike on the list and on the drill display: white on dark grey across the whole
// width, standing on the room of the floating buttons, which would otherwise cover its end.

#include <string>

#include "ui/ui.h"

namespace lirra {

// The line alone, for a screen to place above its floating buttons.
ui::Widget soundFailureLine(const std::string& failure);

}  // namespace lirra

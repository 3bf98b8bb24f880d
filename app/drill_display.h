#pragma once
// The drill display: both sides of the current sentence in large letters on black, each revealed
// by a colour sweep, the pronunciation line between them, the counter, and the Mark and Stop
// buttons. It follows the playback: every step of a drill rebuilds it.

#include <memory>
#include <vector>

#include "app/my_home_page_state.h"
#include "ui/drawing.h"
#include "ui/component.h"

namespace lirra {

struct DrillDisplay {
  std::shared_ptr<MyHomePageState> controller;
  ui::Widget build(ui::BuildContext& context) const;
};

// The colour lists of the upper and lower text: the side that played first, and both from the
// second side on, sweep in; the other stays black on black.
const std::vector<ui::Color>& upperColors(const MyHomePageState& c);
const std::vector<ui::Color>& lowerColors(const MyHomePageState& c);

// The letter size of both texts on a window `width` logical pixels wide.
float drillLetterSize(float width);

}  // namespace lirra

#pragma once
// The toolkit speaks the drawing leaf's vocabulary (gfx/) under its own namespace: widgets take
// ui::Color and ui::Rect, paint into a ui::DisplayList and measure with a ui::TextShaper, and
// these are the very types the engine's raster reads.

#include "gfx/color.h"
#include "gfx/display_list.h"
#include "gfx/geometry.h"
#include "gfx/region.h"
#include "gfx/text_block.h"
#include "gfx/text_shaper.h"

namespace ui {

using gfx::Color;
namespace colors = gfx::colors;

using gfx::kInfinity;
using gfx::Point;
using gfx::Rect;
using gfx::Size;

using gfx::Damage;

using gfx::Caret;
using gfx::FontFamily;
using gfx::FontSpec;
using gfx::LineMetrics;
using gfx::TextAlign;
using gfx::TextBlock;
using gfx::TextMetrics;
using gfx::TextShaper;

using gfx::DisplayList;
using gfx::DisplayListReader;
using gfx::DisplayOp;
using gfx::GradientStop;
namespace op = gfx::op;

}  // namespace ui

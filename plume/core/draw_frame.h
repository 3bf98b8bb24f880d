#pragma once
// Drawing a frame so that a lost device does not lose it.

#include <functional>

namespace plume {

// Runs `draw`, which draws a frame with the view's raster. A draw that fails on the raster's
// side (a lost device: the Direct2D raster then starts over on a new target) runs once more at
// once, as nothing else would ask for that frame again: a window that stays still would keep
// showing the frame before it. A malformed list (gfx::DecodeError) and a second failure throw.
void drawFrame(const std::function<void()>& draw);

}  // namespace plume

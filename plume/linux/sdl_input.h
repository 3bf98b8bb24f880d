#pragma once
// Translates SDL's events into the application's input events.

#include <SDL.h>

#include <optional>

#include "plume/app_abi.h"

namespace plume {

// The input event for an SDL event at a scale (device pixels per logical pixel), or nothing for
// events that are not input. Resizes take the window's new size in device pixels.
std::optional<PlumeInputEvent> translateInput(const SDL_Event& event, double scale);

}  // namespace plume

#pragma once
// SDL wakes the thread waiting for events by sending a client message to the window over a second
// X connection of its own. A wake sent while the window closes can reach the server after the
// window is gone, since the server orders the requests of two connections as it pleases; the
// server then answers BadWindow, and Xlib's default handler ends the process with status 1 when
// SDL closes that connection. Such a wake has nothing left to wake, so exactly that error is
// dropped; every other X error still reaches the handler that was there before.

#include <SDL.h>

namespace plume {

// Installs the filter once per process. Call before SDL starts its video, so that SDL's own
// handler passes the errors on to it.
void dropLateWakeErrors();

// Names `window` as the one late wakes may be sent to; a window of another X display is ignored.
void expectLateWakesTo(SDL_Window* window);

}  // namespace plume

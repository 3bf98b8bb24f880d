#include "plume/linux/view_controller.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "plume/core/backend.h"
#include "plume/core/diagnostics.h"
#include "plume/linux/display_scale.h"
#include "plume/linux/late_wake_errors.h"
#include "plume/linux/sdl_input.h"
#include "plume/raster/cairo_raster.h"

PlumeViewController::PlumeViewController(int width, int height, std::unique_ptr<PlumeEngine> ownEngine)
    : session(std::move(ownEngine), *this, [](const std::filesystem::path& fonts) {
        return std::make_unique<plume::raster::CairoRaster>(fonts);
      }) {
  try {
    open(width, height);
  } catch (...) {
    tearDown();
    throw;
  }
}

void PlumeViewController::open(int width, int height) {
  if (width <= 0 || height <= 0) throw std::runtime_error("the view needs a positive size");

  // Software presentation: the GL path costs several times the CPU without a GPU.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Without this SDL keeps the screensaver off for the whole run; the wake lock decides instead.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  plume::dropLateWakeErrors();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    throw std::runtime_error(std::string("cannot start the video system: ") + SDL_GetError());
  }
  sdlStarted_ = true;
  requireVisibleDisplay();
  wakeEvent_ = SDL_RegisterEvents(1);
  if (wakeEvent_ == static_cast<Uint32>(-1)) throw std::runtime_error("no SDL event type left for the engine");

  view.window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (view.window == nullptr) throw std::runtime_error(std::string("cannot open the window: ") + SDL_GetError());
  plume::expectLateWakesTo(view.window);
  int w = width;
  int h = height;
  SDL_GetWindowSize(view.window, &w, &h);
  view.scale = plume::displayScale();
  session.start(w, h, view.scale, platformServices);
  // The window's first surface and its first upload cost a few hundred milliseconds on X11; pay
  // them while the application builds its first frame, and show white instead of garbage.
  if (SDL_Surface* surface = SDL_GetWindowSurface(view.window)) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0xFF, 0xFF, 0xFF));
    SDL_UpdateWindowSurface(view.window);
  }
}

// Without a reachable display SDL falls back to a driver that shows nothing. A window nobody can
// see would hold the user's boxes locked until the process is killed, so only an explicit
// SDL_VIDEODRIVER request (tests, benchmarks) gets such a driver.
void PlumeViewController::requireVisibleDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) throw std::runtime_error("no video driver");
  if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return;
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  if (requested != nullptr && std::strstr(requested, driver) != nullptr) return;
  throw std::runtime_error("no display to show the window on");
}

PlumeViewController::~PlumeViewController() { tearDown(); }

void PlumeViewController::tearDown() {
  session.stop();
  if (view.window != nullptr) SDL_DestroyWindow(std::exchange(view.window, nullptr));
  if (std::exchange(sdlStarted_, false)) SDL_Quit();
}

void PlumeViewController::wake() {
  if (wakePending_.exchange(true)) return;
  SDL_Event event{};
  event.type = wakeEvent_;
  SDL_PushEvent(&event);
}

int PlumeViewController::runLoop() {
  async::EventLoop& platform = session.engine().platform;
  SDL_Event event;
  for (;;) {
    // The platform thread's loop wakes this wait through its hook; its timers bound it.
    const auto deadline = platform.nextDeadline();
    bool got = false;
    if (deadline == async::EventLoop::TimePoint::max()) {
      if (SDL_WaitEvent(&event) == 0) {
        plume::diagnostic(std::string("plume: waiting for events failed: ") + SDL_GetError());
        return endLoop(1);
      }
      got = true;
    } else {
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - platform.now()).count();
      got = SDL_WaitEventTimeout(&event, static_cast<int>(std::clamp<std::int64_t>(wait, 0, 1 << 30))) != 0;
    }
    // Handle the whole batch before showing a frame, so a burst of input shows one frame.
    if (got) {
      do {
        if (handle(event)) return endLoop(0);
      } while (SDL_PollEvent(&event) != 0);
    }
    platform.runReady();
    showNewestFrame();
  }
}

int PlumeViewController::endLoop(int result) {
  session.endFirstFrameWaits();
  return result;
}

bool PlumeViewController::handle(const SDL_Event& event) {
  if (event.type == wakeEvent_) {
    // The loop's turn comes once the batch is handled.
    wakePending_ = false;
    return false;
  }
  if (event.type == SDL_QUIT) return true;
  const double scale = session.scale();
  if (event.type == SDL_WINDOWEVENT) {
    switch (event.window.event) {
      case SDL_WINDOWEVENT_CLOSE:
        return true;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        // SDL makes the window a new surface, which holds nothing of the frame yet.
        surfaceFresh_ = true;
        session.resized(event.window.data1, event.window.data2, scale);
        break;
      case SDL_WINDOWEVENT_EXPOSED:
        // The window surface still holds the last frame.
        SDL_UpdateWindowSurface(view.window);
        break;
      default:
        break;
    }
  }
  if (auto input = plume::translateInput(event, scale)) session.deliver(*input);
  return false;
}

void PlumeViewController::showNewestFrame() {
  SDL_Surface* target = SDL_GetWindowSurface(view.window);
  if (target == nullptr) return;
  std::vector<SDL_Rect> rects;
  session.mailbox().take(surfaceFresh_, [&](const gfx::Image& frame, const gfx::PixelRegion& changed) {
    // X11's window surface holds 32-bit XRGB; a frame's pixels are ARGB and opaque: the same
    // bytes, so the blit copies rows rather than converting each pixel.
    const SDL_PixelFormat& surface = *target->format;
    const bool sameBytes = surface.BytesPerPixel == 4 && surface.Rmask == 0x00FF0000 && surface.Gmask == 0x0000FF00 &&
                           surface.Bmask == 0x000000FF;
    // SDL only reads a surface it blits from.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(frame.pixels.data()), frame.width, frame.height, 32, frame.width * 4,
        sameBytes ? surface.format : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888));
    if (source == nullptr) return;
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    // Only what changed travels to the window: the rest of its surface holds the frames before.
    for (const gfx::PixelRect& changedRect : changed.rects()) {
      // A frame drawn before the window's last resize may reach past its surface.
      const gfx::PixelRect r = changedRect.intersection({0, 0, target->w, target->h});
      if (r.empty()) continue;
      SDL_Rect rect{r.x, r.y, r.width, r.height};
      SDL_Rect to = rect;
      SDL_BlitSurface(source, &rect, target, &to);
      rects.push_back(rect);
    }
    SDL_FreeSurface(source);
  });
  surfaceFresh_ = false;
  if (rects.empty()) return;
  SDL_UpdateWindowSurfaceRects(view.window, rects.data(), static_cast<int>(rects.size()));
  session.frameShown();
}

void PlumeViewController::requestClose() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
}

void PlumeViewController::setTitle(const std::string& title) { SDL_SetWindowTitle(view.window, title.c_str()); }

namespace plume {

PlumeViewController* openViewController(int width, int height, std::unique_ptr<PlumeEngine> engine) {
  return new PlumeViewController(width, height, std::move(engine));
}

void closeViewController(PlumeViewController* controller) { delete controller; }

ViewSession& sessionOf(PlumeViewController& controller) { return controller.session; }

}  // namespace plume

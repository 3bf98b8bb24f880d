#include "plume/linux/view_controller.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <future>
#include <stdexcept>
#include <utility>

#include "gfx/shaping_messages.h"
#include "plume/linux/display_scale.h"
#include "plume/linux/sdl_input.h"

namespace {

// Frames are opaque: whatever the application leaves transparent shows as white, and the
// window surface takes the pixels without blending.
constexpr gfx::Color kBackground{0xFFFFFFFF};

}  // namespace

PlumeViewController::PlumeViewController(int width, int height, std::unique_ptr<PlumeEngine> ownEngine)
    : engine(std::move(ownEngine)) {
  try {
    open(width, height);
  } catch (...) {
    tearDown();
    throw;
  }
}

void PlumeViewController::open(int width, int height) {
  engine->controller = this;
  if (width <= 0 || height <= 0) throw std::runtime_error("the view needs a positive size");

  // Loading the fonts and starting the video system both take about a tenth of a second; they
  // overlap. The raster is used by one thread at a time: made here, then used on the UI thread.
  auto raster = std::async(std::launch::async, [fonts = engine->assets.root() / "fonts"] {
    return std::make_unique<plume::raster::Raster>(fonts);
  });

  // Software presentation: the GL path costs several times the CPU without a GPU.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Without this SDL keeps the screensaver off for the whole run; the wake lock decides instead.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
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
  scale_ = plume::displayScale();
  int w = width;
  int h = height;
  SDL_GetWindowSize(view.window, &w, &h);
  pixelWidth_ = w;
  pixelHeight_ = h;

  raster_ = raster.get();
  platformChannel_ = std::make_unique<plume::PlatformChannel>(engine->messenger, engine->assets, platformServices_);
  engine->platform.setWakeHook([this] { wake(); });
  library_ = std::make_unique<plume::AppLibrary>(engine->project.appLibrary);
  runner_ = std::make_unique<plume::AppRunner>(*this, engine->messenger, engine->platform);
  runner_->setMetrics(w / scale_, h / scale_, scale_);
  std::string error;
  if (!runner_->start(library_->entry(), engine->project.arguments, error)) throw std::runtime_error(error);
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
  // From here on the platform thread's loop runs only inside the calls below, which wake it
  // themselves.
  if (engine) engine->platform.setWakeHook({});
  if (runner_) runner_->stop();
  runner_.reset();
  platformChannel_.reset();
  library_.reset();
  // Plug-ins go with the engine, after the application's last calls to them.
  engine.reset();
  raster_.reset();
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
  SDL_Event event;
  for (;;) {
    // The platform thread's loop wakes this wait through its hook; its timers bound it.
    const auto deadline = engine->platform.nextDeadline();
    bool got = false;
    if (deadline == async::EventLoop::TimePoint::max()) {
      if (SDL_WaitEvent(&event) == 0) {
        std::fprintf(stderr, "plume: waiting for events failed: %s\n", SDL_GetError());
        return endLoop(1);
      }
      got = true;
    } else {
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - engine->platform.now()).count();
      got = SDL_WaitEventTimeout(&event, static_cast<int>(std::clamp<std::int64_t>(wait, 0, 1 << 30))) != 0;
    }
    // Handle the whole batch before showing a frame, so a burst of input shows one frame.
    if (got) {
      do {
        if (handle(event)) return endLoop(0);
      } while (SDL_PollEvent(&event) != 0);
    }
    engine->platform.runReady();
    showNewestFrame();
  }
}

int PlumeViewController::endLoop(int result) {
  {
    std::lock_guard lock(firstFrameMutex_);
    loopEnded_ = true;
  }
  firstFrameShown_.notify_all();
  return result;
}

bool PlumeViewController::handle(const SDL_Event& event) {
  if (event.type == wakeEvent_) {
    // The loop's turn comes once the batch is handled.
    wakePending_ = false;
    return false;
  }
  if (event.type == SDL_QUIT) return true;
  if (event.type == SDL_WINDOWEVENT) {
    switch (event.window.event) {
      case SDL_WINDOWEVENT_CLOSE:
        return true;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        resized(event.window.data1, event.window.data2);
        break;
      case SDL_WINDOWEVENT_EXPOSED:
        // The window surface still holds the last frame.
        SDL_UpdateWindowSurface(view.window);
        break;
      default:
        break;
    }
  }
  if (auto input = plume::translateInput(event, scale_)) runner_->deliver(*input);
  return false;
}

void PlumeViewController::resized(int pixelWidth, int pixelHeight) {
  pixelWidth_ = pixelWidth;
  pixelHeight_ = pixelHeight;
  runner_->setMetrics(pixelWidth / scale_, pixelHeight / scale_, scale_);
}

void PlumeViewController::showNewestFrame() {
  auto frame = mailbox_.take();
  if (!frame) return;
  SDL_Surface* target = SDL_GetWindowSurface(view.window);
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(frame->pixels.data(), frame->width, frame->height, 32,
                                                           frame->width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (target != nullptr && source != nullptr) {
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(source, nullptr, target, nullptr);
    SDL_UpdateWindowSurface(view.window);
    ++framesShown_;
    if (firstFrameNs_ < 0) {
      {
        std::lock_guard lock(firstFrameMutex_);
        firstFrameNs_ =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - created_).count();
      }
      firstFrameShown_.notify_all();
    }
  }
  if (source != nullptr) SDL_FreeSurface(source);
  mailbox_.recycle(std::move(*frame));
}

std::optional<std::chrono::steady_clock::duration> PlumeViewController::firstFrameDelay() const {
  const auto ns = firstFrameNs_.load();
  if (ns < 0) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(ns));
}

void PlumeViewController::waitForFirstFrame(std::chrono::milliseconds timeout) {
  std::unique_lock lock(firstFrameMutex_);
  firstFrameShown_.wait_for(lock, timeout, [this] { return firstFrameNs_ >= 0 || loopEnded_; });
}

void PlumeViewController::reloadFonts() {
  engine->fontsChanged = true;
  runner_->fontsChanged();
}

void PlumeViewController::reloadFontsIfChanged() {
  if (engine->fontsChanged.exchange(false)) raster_->reloadFonts();
}

void PlumeViewController::present(std::span<const std::uint8_t> displayList) {
  reloadFontsIfChanged();
  const int width = pixelWidth_;
  const int height = pixelHeight_;
  // A minimised window has nothing to show.
  if (width <= 0 || height <= 0) return;
  plume::Frame frame = mailbox_.acquire(width, height);
  try {
    raster_->draw(displayList, static_cast<float>(scale_), reinterpret_cast<std::uint8_t*>(frame.pixels.data()), width,
                  height, width * 4, kBackground);
  } catch (const std::exception& error) {
    // A frame that cannot be drawn is dropped; the window keeps the previous one.
    std::fprintf(stderr, "plume: frame dropped: %s\n", error.what());
    mailbox_.recycle(std::move(frame));
    return;
  }
  if (mailbox_.publish(std::move(frame))) wake();
}

std::vector<std::uint8_t> PlumeViewController::shape(std::span<const std::uint8_t> request) {
  reloadFontsIfChanged();
  return gfx::answerShaping(raster_->shaper(), request);
}

void PlumeViewController::requestClose() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
}

void PlumeViewController::setTitle(std::string title) {
  engine->platform.post([this, title = std::move(title)] { SDL_SetWindowTitle(view.window, title.c_str()); });
}

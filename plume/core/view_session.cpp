#include "plume/core/view_session.h"

#include <exception>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "gfx/shaping_messages.h"
#include "plume/core/diagnostics.h"
#include "plume/core/draw_frame.h"

namespace plume {

namespace {

// Frames are opaque: whatever the application leaves transparent shows as white, and the window
// takes the pixels without blending.
constexpr gfx::Color kBackground{0xFFFFFFFF};

}  // namespace

ViewSession::ViewSession(std::unique_ptr<PlumeEngine> engine, Window& window, RasterFactory makeRaster)
    : window_(window), engine_(std::move(engine)) {
  engine_->session = this;
  // Loading the fonts takes tens of milliseconds; it overlaps the window's creation. Preparing
  // the raster (a Direct2D device takes a second or more under Wine) overlaps the application's
  // load and start, and its store's first reads, instead of delaying the first frame. The raster
  // is used by one thread at a time: this one until it is prepared, then the UI thread (which
  // only shapes text before then, with the fonts, not the device).
  auto made = std::make_shared<std::promise<void>>();
  rasterMade_ = made->get_future();
  rasterPrepared_ = std::async(std::launch::async, [this, made, makeRaster = std::move(makeRaster),
                                                    fonts = engine_->assets.root() / "fonts"] {
    try {
      raster_ = makeRaster(fonts);
    } catch (...) {
      made->set_exception(std::current_exception());
      return;
    }
    made->set_value();
    if (stopping_) return;
    try {
      raster_->prepare();
    } catch (const std::exception&) {
      // The first frame meets the same failure, and says so.
    }
  });
}

ViewSession::~ViewSession() { stop(); }

void ViewSession::start(int pixelWidth, int pixelHeight, double scale, PlatformServices& services) {
  if (pixelWidth <= 0 || pixelHeight <= 0) throw std::runtime_error("the view needs a positive size");
  {
    std::lock_guard lock(metricsMutex_);
    metrics_ = {pixelWidth, pixelHeight, scale};
  }
  // The first frame's buffers are made ready meanwhile too, on a thread of their own.
  try {
    buffersReserved_ = std::async(std::launch::async, [this, pixelWidth, pixelHeight] {
      canvas_.reserve(pixelWidth, pixelHeight);
    });
  } catch (const std::system_error&) {
    // No thread to spare: the first frame makes its buffers itself.
  }
  // The library loads while the fonts do. One that cannot be loaded fails the start at once,
  // usually before the raster begins to prepare, which the stop that follows then skips.
  library_ = std::make_unique<AppLibrary>(engine_->project.appLibrary);
  rasterMade_.get();
  channel_ = std::make_unique<PlatformChannel>(engine_->messenger, engine_->assets, services);
  engine_->platform.setWakeHook([this] { window_.wake(); });
  runner_ = std::make_unique<AppRunner>(*this, engine_->messenger, engine_->platform);
  runner_->setMetrics(pixelWidth / scale, pixelHeight / scale, scale);
  std::string error;
  if (!runner_->start(library_->entry(), library_->version(), engine_->project.arguments, error)) {
    throw std::runtime_error(error);
  }
}

void ViewSession::stop() {
  if (std::exchange(stopped_, true)) return;
  stopping_ = true;
  endFirstFrameWaits();
  // From here on the platform loop runs only inside the calls below, which wake it themselves.
  engine_->platform.setWakeHook({});
  if (runner_) runner_->stop();
  runner_.reset();
  channel_.reset();
  library_.reset();
  // Plug-ins go with the engine, after the application's last calls to them.
  engine_->session = nullptr;
  engine_.reset();
  // A start that failed, or a view closed before its first frame, still waits for the raster
  // here: a font load, or a preparation already under way.
  if (rasterPrepared_.valid()) rasterPrepared_.wait();
  if (buffersReserved_.valid()) buffersReserved_.wait();
  raster_.reset();
}

void ViewSession::deliver(const PlumeInputEvent& event) {
  if (runner_) runner_->deliver(event);
}

void ViewSession::resized(int pixelWidth, int pixelHeight, double scale) {
  {
    std::lock_guard lock(metricsMutex_);
    metrics_ = {pixelWidth, pixelHeight, scale};
  }
  if (runner_) runner_->setMetrics(pixelWidth / scale, pixelHeight / scale, scale);
}

double ViewSession::scale() const {
  std::lock_guard lock(metricsMutex_);
  return metrics_.scale;
}

void ViewSession::reloadFonts() {
  if (engine_) engine_->fontsChanged = true;
  if (runner_) runner_->fontsChanged();
}

void ViewSession::reloadFontsIfChanged() {
  if (!engine_->fontsChanged.exchange(false)) return;
  raster_->reloadFonts();
  // Texts drawn before were drawn with the fonts that went.
  canvas_.forget();
}

void ViewSession::frameShown() {
  ++framesShown_;
  std::lock_guard lock(firstFrameMutex_);
  if (firstFrameNs_ >= 0) return;
  firstFrameNs_ = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - created_).count();
  firstFrameChanged_.notify_all();
}

void ViewSession::endFirstFrameWaits() {
  std::unique_lock lock(firstFrameMutex_);
  waitsEnded_ = true;
  firstFrameChanged_.notify_all();
  // A waiter still reads this object on its way out.
  firstFrameChanged_.wait(lock, [this] { return waiters_ == 0; });
}

std::optional<ViewSession::Clock::duration> ViewSession::firstFrameDelay() const {
  std::lock_guard lock(firstFrameMutex_);
  if (firstFrameNs_ < 0) return std::nullopt;
  return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(firstFrameNs_));
}

double ViewSession::firstFrameMsLocked() const { return firstFrameNs_ < 0 ? -1 : firstFrameNs_ / 1e6; }

double ViewSession::waitForFirstFrame(std::chrono::milliseconds timeout) {
  std::unique_lock lock(firstFrameMutex_);
  ++waiters_;
  firstFrameChanged_.wait_for(lock, timeout, [this] { return firstFrameNs_ >= 0 || waitsEnded_; });
  const double ms = firstFrameMsLocked();
  --waiters_;
  firstFrameChanged_.notify_all();
  return ms;
}

void ViewSession::present(std::span<const std::uint8_t> displayList, const gfx::Damage& damage) {
  const Clock::time_point begun = Clock::now();
  reloadFontsIfChanged();
  Metrics metrics;
  {
    std::lock_guard lock(metricsMutex_);
    metrics = metrics_;
  }
  // A minimised window has nothing to show.
  if (metrics.pixelWidth <= 0 || metrics.pixelHeight <= 0) return;
  // The first frame waits for the raster's preparation (usually long done by now).
  if (rasterPrepared_.valid()) rasterPrepared_.get();
  if (buffersReserved_.valid()) buffersReserved_.get();
  bool wake = false;
  try {
    // A draw drawn again after a lost device is whole: the canvas no longer trusts its pixels.
    drawFrame([&] {
      wake = canvas_.draw(*raster_, displayList, damage, metrics.pixelWidth, metrics.pixelHeight,
                          static_cast<float>(metrics.scale), kBackground);
    });
  } catch (const std::exception& error) {
    // A frame that cannot be drawn is dropped; the window keeps the previous one.
    diagnostic(std::string("plume: frame dropped: ") + error.what());
    return;
  }
  // Before the frame's wake, so that the turn it brings knows frames are due.
  window_.framePresented(Clock::now() - begun);
  if (wake) window_.wake();
}

std::vector<std::uint8_t> ViewSession::shape(std::span<const std::uint8_t> request) {
  reloadFontsIfChanged();
  return gfx::answerShaping(raster_->shaper(), request);
}

void ViewSession::requestClose() { window_.requestClose(); }

void ViewSession::setTitle(std::string title) {
  engine_->platform.post([this, title = std::move(title)] { window_.setTitle(title); });
}

}  // namespace plume

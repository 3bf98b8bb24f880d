#include "plume/core/view_session.h"

#include <exception>
#include <stdexcept>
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
  // Loading the fonts takes tens of milliseconds; it overlaps the window's creation. The raster
  // is used by one thread at a time: made there, then used on the UI thread.
  rasterLoad_ = std::async(std::launch::async, std::move(makeRaster), engine_->assets.root() / "fonts");
}

ViewSession::~ViewSession() { stop(); }

void ViewSession::start(int pixelWidth, int pixelHeight, double scale, PlatformServices& services) {
  if (pixelWidth <= 0 || pixelHeight <= 0) throw std::runtime_error("the view needs a positive size");
  {
    std::lock_guard lock(metricsMutex_);
    metrics_ = {pixelWidth, pixelHeight, scale};
  }
  raster_ = rasterLoad_.get();
  channel_ = std::make_unique<PlatformChannel>(engine_->messenger, engine_->assets, services);
  engine_->platform.setWakeHook([this] { window_.wake(); });
  library_ = std::make_unique<AppLibrary>(engine_->project.appLibrary);
  runner_ = std::make_unique<AppRunner>(*this, engine_->messenger, engine_->platform);
  runner_->setMetrics(pixelWidth / scale, pixelHeight / scale, scale);
  std::string error;
  if (!runner_->start(library_->entry(), engine_->project.arguments, error)) throw std::runtime_error(error);
}

void ViewSession::stop() {
  if (std::exchange(stopped_, true)) return;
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
  // A start that failed before it took the raster still waits for the load here.
  if (rasterLoad_.valid()) rasterLoad_.wait();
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
  if (engine_->fontsChanged.exchange(false)) raster_->reloadFonts();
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

void ViewSession::present(std::span<const std::uint8_t> displayList) {
  const Clock::time_point begun = Clock::now();
  reloadFontsIfChanged();
  Metrics metrics;
  {
    std::lock_guard lock(metricsMutex_);
    metrics = metrics_;
  }
  // A minimised window has nothing to show.
  if (metrics.pixelWidth <= 0 || metrics.pixelHeight <= 0) return;
  Frame frame = mailbox_.acquire(metrics.pixelWidth, metrics.pixelHeight);
  try {
    drawFrame([&] {
      raster_->draw(displayList, static_cast<float>(metrics.scale), reinterpret_cast<std::uint8_t*>(frame.pixels.data()),
                    metrics.pixelWidth, metrics.pixelHeight, metrics.pixelWidth * 4, kBackground);
    });
  } catch (const std::exception& error) {
    // A frame that cannot be drawn is dropped; the window keeps the previous one.
    diagnostic(std::string("plume: frame dropped: ") + error.what());
    mailbox_.recycle(std::move(frame));
    return;
  }
  // Before the frame's wake, so that the turn it brings knows frames are due.
  window_.framePresented(Clock::now() - begun);
  if (mailbox_.publish(std::move(frame))) window_.wake();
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

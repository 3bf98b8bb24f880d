#pragma once
// What runs an application in a view, on every platform: the view controller's half that knows
// no window system. It owns the engine from the view controller's creation on, makes the raster
// on a helper thread (its fonts while the backend makes its window, then whatever its first
// frame would pay for, such as a graphics device, while the application library loads and
// starts) and the first frame's buffers on another, serves the platform channel, loads the
// application library and runs its entry on the UI thread, draws the application's frames there
// over the frame before (only what changed) and hands them to the frame mailbox, answers text
// shaping with the same fonts, and keeps the view's figures (time to the first frame, frames
// shown).
//
// The backend's view controller owns the window and drives the platform thread: it implements
// Window, hands the session input and size changes, and when woken runs the engine's platform
// loop (engine().platform.runReady()) and shows the newest frame of the mailbox. Nothing polls:
// the UI thread sleeps in its loop, the platform thread in the window system's wait.

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plume/core/app_library.h"
#include "plume/core/app_runner.h"
#include "plume/core/engine.h"
#include "gfx/raster.h"
#include "plume/core/frame_canvas.h"
#include "plume/core/frame_mailbox.h"
#include "plume/core/platform_channel.h"

namespace plume {

class ViewSession final : public AppRunner::Backend {
 public:
  // What the backend's window does for the session.
  class Window {
   public:
    virtual ~Window() = default;
    // Any thread: the platform thread should take a turn (its loop's ready work, the newest
    // frame). Cheap; coalescing wakes is the window's business.
    virtual void wake() = 0;
    // Any thread: close the view's window as if the user had.
    virtual void requestClose() = 0;
    // Platform thread: the application's title.
    virtual void setTitle(const std::string& title) = 0;
    // UI thread: the application presented a frame, `cost` after its drawing began. Paced frames
    // may follow it; a backend whose waits are coarse makes them fine while frames come.
    virtual void framePresented(std::chrono::steady_clock::duration /*cost*/) {}
  };

  using RasterFactory = std::function<std::unique_ptr<gfx::Raster>(const std::filesystem::path& fontsDir)>;
  using Clock = std::chrono::steady_clock;

  // Takes the engine over and starts making the raster with `makeRaster` (the bundle's fonts),
  // then preparing it, on a helper thread. Platform thread.
  ViewSession(std::unique_ptr<PlumeEngine> engine, Window& window, RasterFactory makeRaster);
  ~ViewSession() override;

  ViewSession(const ViewSession&) = delete;
  ViewSession& operator=(const ViewSession&) = delete;

  // The engine, until stop().
  PlumeEngine& engine() { return *engine_; }
  FrameMailbox& mailbox() { return mailbox_; }

  // Once the window exists, `pixelWidth` x `pixelHeight` device pixels at `scale` device pixels
  // per logical pixel: waits for the fonts (the application measures text from its first
  // layout on), serves the platform channel with `services`, loads the application library and
  // starts the application, while the raster prepares its first frame. Throws
  // std::runtime_error with the reason; the caller then stops the session. Platform thread.
  void start(int pixelWidth, int pixelHeight, double scale, PlatformServices& services);

  // Disposes the application and lets its queued work finish (it bounds that itself), then
  // releases the platform channel, the library, the engine with its plug-ins, and the raster.
  // Platform thread; idempotent; also after a failed start.
  void stop();

  // Platform thread: input for the application.
  void deliver(const PlumeInputEvent& event);
  // Platform thread: the view's size in device pixels or its scale changed. The backend delivers
  // the matching resize event itself.
  void resized(int pixelWidth, int pixelHeight, double scale);
  double scale() const;

  // The fonts changed: the UI thread reloads them before it next draws or measures.
  void reloadFonts();

  // Platform thread: the window has shown a frame.
  void frameShown();
  // Releases every waitForFirstFrame: the view will show no frame any more. Platform thread.
  void endFirstFrameWaits();
  // The time from the session's start to its first frame on screen.
  std::optional<Clock::duration> firstFrameDelay() const;
  std::uint64_t framesShown() const { return framesShown_; }
  // Any thread but the platform thread: blocks until the first frame is on screen, the view
  // ends without one, or `timeout` passed. Returns the first frame's delay in milliseconds, or
  // a negative number when there was none.
  double waitForFirstFrame(std::chrono::milliseconds timeout);

  // AppRunner::Backend.
  void present(std::span<const std::uint8_t> displayList, const gfx::Damage& damage) override;
  std::vector<std::uint8_t> shape(std::span<const std::uint8_t> request) override;
  void requestClose() override;
  void setTitle(std::string title) override;

 private:
  struct Metrics {
    int pixelWidth = 0;
    int pixelHeight = 0;
    double scale = 1;
  };
  void reloadFontsIfChanged();
  double firstFrameMsLocked() const;

  const Clock::time_point created_ = Clock::now();
  Window& window_;
  std::unique_ptr<PlumeEngine> engine_;
  // Made on the helper thread, used on the UI thread once start() saw rasterMade_ (shaping) and
  // the first present() saw rasterPrepared_ (drawing).
  std::unique_ptr<gfx::Raster> raster_;
  std::future<void> rasterMade_;
  std::future<void> rasterPrepared_;
  // A session that stops before its raster is prepared skips the preparing.
  std::atomic<bool> stopping_{false};
  bool stopped_ = false;

  mutable std::mutex metricsMutex_;
  Metrics metrics_;

  mutable std::mutex firstFrameMutex_;
  std::condition_variable firstFrameChanged_;
  std::int64_t firstFrameNs_ = -1;  // guarded by firstFrameMutex_
  bool waitsEnded_ = false;         // guarded by firstFrameMutex_
  int waiters_ = 0;                 // guarded by firstFrameMutex_
  std::atomic<std::uint64_t> framesShown_{0};

  FrameMailbox mailbox_;
  FrameCanvas canvas_{mailbox_};  // UI thread, once buffersReserved_ is done
  std::future<void> buffersReserved_;
  std::unique_ptr<PlatformChannel> channel_;
  std::unique_ptr<AppLibrary> library_;
  std::unique_ptr<AppRunner> runner_;
};

}  // namespace plume

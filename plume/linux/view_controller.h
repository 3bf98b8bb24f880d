#pragma once
// The view controller behind a PlumeViewControllerRef: an SDL window, the application running on
// the UI thread, and the frame pipeline between them.
//
// Frames: the application paints a display list on the UI thread; present() rasterises it there
// with Cairo into a recycled pixel buffer and leaves it in the mailbox; the platform thread,
// woken through an SDL event, copies the newest frame to the window surface in software. Nothing
// polls: the platform thread sleeps in SDL's wait (bounded by its own loop's next timer, woken by
// an SDL event when work is posted to it) and the UI thread in its event loop.

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <optional>
#include <string>

#include "plume/core/app_runner.h"
#include "plume/core/frame_mailbox.h"
#include "plume/core/platform_channel.h"
#include "plume/linux/app_library.h"
#include "plume/linux/engine.h"
#include "plume/linux/sdl_services.h"
#include "plume/raster/raster.h"

struct PlumeView {
  SDL_Window* window = nullptr;
};

struct PlumeViewController final : plume::AppRunner::Backend {
  // Opens the window and starts the application; throws std::runtime_error with the reason.
  PlumeViewController(int width, int height, std::unique_ptr<PlumeEngine> engine);
  // Stops the application (draining its queued work), then the plug-ins, then the window.
  ~PlumeViewController() override;

  int runLoop();
  void reloadFonts();

  // The time from the start of construction to the first frame on screen.
  std::optional<std::chrono::steady_clock::duration> firstFrameDelay() const;
  std::uint64_t framesShown() const { return framesShown_; }
  // Any thread but the platform thread. Returns early when the loop ends without a frame.
  void waitForFirstFrame(std::chrono::milliseconds timeout);

  void present(std::span<const std::uint8_t> displayList) override;
  std::vector<std::uint8_t> shape(std::span<const std::uint8_t> request) override;
  void requestClose() override;
  void setTitle(std::string title) override;

  std::unique_ptr<PlumeEngine> engine;
  PlumeView view;

 private:
  void open(int width, int height);
  // Stops what runs and releases what was made, in order; also after a failed open.
  void tearDown();
  void requireVisibleDisplay();
  // Any thread: makes the window loop take a turn of the platform thread's loop.
  void wake();
  // Returns true when the loop ends.
  bool handle(const SDL_Event& event);
  void showNewestFrame();
  int endLoop(int result);
  void resized(int pixelWidth, int pixelHeight);
  void reloadFontsIfChanged();

  const std::chrono::steady_clock::time_point created_ = std::chrono::steady_clock::now();
  std::atomic<std::int64_t> firstFrameNs_{-1};
  std::atomic<std::uint64_t> framesShown_{0};
  std::mutex firstFrameMutex_;
  std::condition_variable firstFrameShown_;
  bool loopEnded_ = false;  // guarded by firstFrameMutex_
  bool sdlStarted_ = false;
  Uint32 wakeEvent_ = 0;
  std::atomic<bool> wakePending_{false};
  double scale_ = 1;
  std::atomic<int> pixelWidth_{0};
  std::atomic<int> pixelHeight_{0};
  std::unique_ptr<plume::raster::Raster> raster_;
  plume::FrameMailbox mailbox_;
  plume::SdlServices platformServices_;
  std::unique_ptr<plume::PlatformChannel> platformChannel_;
  std::unique_ptr<plume::AppLibrary> library_;
  std::unique_ptr<plume::AppRunner> runner_;
};

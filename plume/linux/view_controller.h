#pragma once
// The view controller behind a PlumeViewControllerRef on Linux: an SDL window, and the view
// session that runs the application in it.
//
// Frames: the session rasterises the application's display lists on the UI thread with Cairo,
// over the frame before where they changed, and leaves what changed in its mailbox; the platform
// thread, woken through an SDL event, copies only the changed rectangles to the window surface
// (which keeps the frames before) and on to the window, in software. Nothing polls: the platform thread sleeps in SDL's
// wait (bounded by its own loop's next timer, woken by an SDL event when work is posted to it)
// and the UI thread in its event loop.

#include <SDL.h>

#include <atomic>
#include <memory>
#include <string>

#include "plume/core/engine.h"
#include "plume/core/view_session.h"
#include "plume/linux/sdl_services.h"

struct PlumeView {
  SDL_Window* window = nullptr;
  // Device pixels per logical pixel; the same for the window's whole life.
  double scale = 1;
};

struct PlumeViewController final : plume::ViewSession::Window {
  // Opens the window and starts the application; throws std::runtime_error with the reason.
  PlumeViewController(int width, int height, std::unique_ptr<PlumeEngine> engine);
  // Stops the application (draining its queued work), then the plug-ins, then the window.
  ~PlumeViewController() override;

  int runLoop();

  // ViewSession::Window.
  void wake() override;
  void requestClose() override;
  void setTitle(const std::string& title) override;

  PlumeView view;
  // Last but the services: its stop uses the window.
  plume::SdlServices platformServices;
  plume::ViewSession session;

 private:
  void open(int width, int height);
  // Stops what runs and releases what was made, in order; also after a failed open.
  void tearDown();
  void requireVisibleDisplay();
  // Returns true when the loop ends.
  bool handle(const SDL_Event& event);
  void showNewestFrame();
  int endLoop(int result);

  bool sdlStarted_ = false;
  // The window surface was made anew (a resize): it needs the whole frame.
  bool surfaceFresh_ = true;
  Uint32 wakeEvent_ = 0;
  std::atomic<bool> wakePending_{false};
};

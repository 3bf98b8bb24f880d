#pragma once
// The view controller behind a PlumeViewControllerRef on Windows: the view's child window, and
// the view session that runs the application in it.
//
// The platform thread is the host's: it runs the Win32 message loop, and the view window's
// messages give the engine's platform loop its turns (a posted wake, a timer for its next
// deadline). Frames: the session rasterises the application's display lists on the UI thread
// with Direct2D into its mailbox and wakes the platform thread, which shows the newest frame on
// the view window with GDI. An unchanged window costs nothing: no timer runs without a deadline,
// and the system's tick is made fine only while frames come (turn_timer.h).

#include <windows.h>

#include <chrono>
#include <memory>
#include <string>

#include "plume/core/engine.h"
#include "plume/core/view_session.h"
#include "plume/windows/view_window.h"
#include "plume/windows/win32_services.h"

struct PlumeView {
  HWND window = nullptr;
};

struct PlumeViewController final : plume::ViewSession::Window, plume::windows::ViewWindow::Delegate {
  // Makes the view window and starts the application; throws std::runtime_error with the reason.
  PlumeViewController(int width, int height, std::unique_ptr<PlumeEngine> engine);
  // Stops the application (draining its queued work), then the plug-ins, then the window.
  ~PlumeViewController() override;

  // A message of the host's top-level window. True when the engine handled it, with the window
  // procedure's result in `result`.
  bool handleTopLevelMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);

  // ViewSession::Window.
  void wake() override;
  void requestClose() override;
  void setTitle(const std::string& title) override;
  void framePresented(std::chrono::steady_clock::duration cost) override;

  // ViewWindow::Delegate.
  void input(const PlumeInputEvent& event) override;
  void resized(int pixelWidth, int pixelHeight, double scale) override;
  void turn() override;
  void frameShown() override;

  PlumeView view;
  std::unique_ptr<plume::windows::ViewWindow> window;
  plume::windows::Win32Services services;
  // Last: stopped before the services and the window go.
  plume::ViewSession session;

 private:
  void open(int width, int height);
  // Stops what runs and releases what was made, in order; also after a failed open.
  void tearDown();

  bool running_ = false;
};

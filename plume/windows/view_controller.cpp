/*
 * Joins a native window to an engine session and passes calls between them: input and size changes
 * go to the session, while wake, title and close requests go to the window. turn() runs the
 * platform loop's ready work, shows a waiting frame and asks for the next turn. The calls that go
 * to the window need it to exist, so they belong between open() and tearDown().
 */
#include "plume/windows/view_controller.h"

#include <stdexcept>
#include <utility>

#include "plume/core/backend.h"
#include "plume/windows/d2d_raster.h"

PlumeViewController::PlumeViewController(int width, int height, std::unique_ptr<PlumeEngine> ownEngine)
    : session(std::move(ownEngine), *this, [](const std::filesystem::path& fonts) {
        return std::make_unique<plume::FrameRasterOf<plume::windows::Raster>>(fonts);
      }) {
  // A constructor that throws gets no destructor call, so a failed open() has to be undone here.
  try {
    open(width, height);
  } catch (...) {
    tearDown();
    throw;
  }
}

PlumeViewController::~PlumeViewController() { tearDown(); }

// The window comes first because its handle and scale feed the services and the session. running_
// is set last, so a turn arriving during the start does nothing.
void PlumeViewController::open(int width, int height) {
  if (width <= 0 || height <= 0) throw std::runtime_error("the view needs a positive size");
  window = std::make_unique<plume::windows::ViewWindow>(*this, width, height);
  view.window = window->handle();
  services.setClipboardOwner(view.window);
  session.start(width, height, window->scale(), services);
  running_ = true;
}

// Also runs after a failed open(), when the session may not have started and the window may be
// null. The session stops while the window still exists, since its calls back into this object use
// the window.
void PlumeViewController::tearDown() {
  running_ = false;
  session.stop();
  window.reset();
  view.window = nullptr;
}

bool PlumeViewController::handleTopLevelMessage(HWND, UINT message, WPARAM wparam, LPARAM, LRESULT*) {
  // The host places its window on the rectangle the system suggests; the view takes the new
  // DPI from here, and its new size from the host's move that follows.
  if (message == WM_DPICHANGED && window) window->setDpi(LOWORD(wparam));
  return false;
}

void PlumeViewController::wake() { window->wake(); }

void PlumeViewController::requestClose() { window->closeTopLevel(); }

void PlumeViewController::setTitle(const std::string& title) { window->setTitle(title); }

void PlumeViewController::framePresented(std::chrono::steady_clock::duration cost) { window->framePresented(cost); }

void PlumeViewController::input(const PlumeInputEvent& event) { session.deliver(event); }

void PlumeViewController::resized(int pixelWidth, int pixelHeight, double scale) {
  session.resized(pixelWidth, pixelHeight, scale);
}

void PlumeViewController::turn() {
  if (!running_) return;
  async::EventLoop& platform = session.engine().platform;
  platform.runReady();
  if (auto frame = session.mailbox().take()) {
    // The frame that was replaced returns to the mailbox for reuse.
    if (auto previous = window->show(std::move(*frame))) session.mailbox().recycle(std::move(*previous));
  }
  // Asked for last, because the work just run can change the next deadline.
  window->scheduleTurn(platform.nextDeadline());
}

void PlumeViewController::frameShown() { session.frameShown(); }

namespace plume {

// The caller owns the result and ends it with closeViewController; a failed open() reaches the
// caller as an exception.
PlumeViewController* openViewController(int width, int height, std::unique_ptr<PlumeEngine> engine) {
  return new PlumeViewController(width, height, std::move(engine));
}

void closeViewController(PlumeViewController* controller) { delete controller; }

ViewSession& sessionOf(PlumeViewController& controller) { return controller.session; }

}  // namespace plume

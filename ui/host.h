#pragma once
// The seam between the toolkit and whoever hosts it (the sdk, on the engine's ABI, or the
// headless test harness).
//
// Host: what the toolkit needs from its host. The toolkit calls it on the UI thread only.
// View: what the host drives; the toolkit implements it, and runApp makes one.
//
// Frames: the toolkit schedules its own frames as tasks and timers on host.loop(), and it alone
// paces them. Any number of rebuild requests before a frame cause one build; a frame is produced
// only when something changed or an animation runs (then at about 60 per second), so an idle
// toolkit posts nothing and the loop sleeps. The first frame after a quiet spell is produced at
// once, so input answers without delay; later ones follow no sooner than host.frameInterval()
// after the one before, built from the newest state, so a burst of changes (an import
// rebuilding a list after every file) costs one frame per interval, not one per change. Frames
// that take longer than half the interval to build and present (a slow raster) push the next
// one back to twice their cost, so drawing never takes more than half the UI thread; a single
// costly frame (the first of a start, paying for fonts) holds back nothing, nor does a single
// frame that changed no pixel (a focus change's). Each frame is one
// complete DisplayList of the whole window in logical pixels with its damage (where it differs
// from the frame before, ui/frame_damage.h), handed to present(), which shows it without pacing
// it again.
//
// Time: the toolkit reads the clock through host.loop().now() and waits with the loop's timers,
// so a loop with a manual time source makes animations, hover delays and long-presses exact.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "async/event_loop.h"
#include "async/future.h"
#include "ui/drawing.h"
#include "ui/input_event.h"

namespace ui {

class Host {
 public:
  virtual ~Host() = default;

  // The UI thread's loop: the toolkit posts frames, timers and continuations here.
  virtual async::EventLoop& loop() = 0;

  // The window's current logical size and scale. Changes arrive as ResizeEvent through View.
  virtual WindowMetrics windowMetrics() const = 0;

  // Takes a finished frame: the drawing of the whole window, and its damage against the frame
  // presented before (whole for the first frame and after a resize, nothing when the two draw
  // the same). The host rasterises it at windowMetrics().scale and shows it, and may draw and
  // show only the damage over the frame before. Both are the toolkit's again once this returns.
  virtual void present(const DisplayList& frame, const Damage& damage) = 0;

  // The shortest time between two frames that the host shows: a display's refresh interval, or
  // zero for a host that takes every frame (the test harness, whose clock moves only on
  // request).
  virtual async::EventLoop::Duration frameInterval() const = 0;

  // Text layout in the same fonts the frames are drawn with. Lives as long as the host.
  virtual TextShaper& textShaper() = 0;

  // The clipboard's plain text, or nothing when it holds none (text fields cut, copy and paste).
  virtual async::Future<std::optional<std::string>> clipboardText() = 0;
  virtual async::Future<void> setClipboardText(std::string text) = 0;

  // The application root's title.
  virtual void setWindowTitle(std::string_view title) = 0;
};

// A running widget tree, driven by its host on the UI thread.
class View {
 public:
  virtual ~View() = default;

  // Pointer, key, text and focus events go to the widgets; a ResizeEvent lays the tree out
  // again at the new metrics; a CloseEvent disposes the tree (every state's dispose runs, in
  // child-before-parent order) and ends frame production. Events after a close are ignored.
  // The host keeps running host.loop() afterwards until the work queued there is done.
  virtual void handle(const InputEvent& event) = 0;
};

class Widget;

// Mounts `root` and schedules its first frame on host.loop(). The host must outlive the view.
// Destroying the view without a CloseEvent disposes the tree as a close would.
std::unique_ptr<View> runApp(Host& host, Widget root);

}  // namespace ui

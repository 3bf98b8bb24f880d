#pragma once
// FrameCanvas: the window's newest pixels on the UI thread. Each frame of the application is
// drawn over the one before, only where its damage says it changed, and only that goes on to
// the platform thread through the mailbox: a frame costs what changed, in drawing and in
// copying and showing.
//
// A frame is drawn whole when the pixels before it cannot be trusted or do not fit: the first
// one, one at a new size or scale, the one after a draw that failed (a lost graphics device
// leaves the canvas half drawn, and the frame that failed was never shown), and the one after
// forget() (the fonts changed under the pixels).

#include <cstdint>
#include <span>

#include "gfx/raster.h"
#include "plume/core/frame_mailbox.h"

namespace plume {

class FrameCanvas {
 public:
  explicit FrameCanvas(FrameMailbox& mailbox) : mailbox_(mailbox) {}

  // Draws a frame's display list at `width` x `height` device pixels and `scale`, with
  // `background` under it, and publishes what changed. Returns true when the platform thread
  // has to be woken. A frame whose damage is nothing draws and publishes nothing. Throws what
  // the raster throws; the next frame is then drawn whole.
  bool draw(gfx::Raster& raster, std::span<const std::uint8_t> displayList, const gfx::Damage& damage, int width,
            int height, float scale, gfx::Color background);
  // The next frame is drawn whole.
  void forget() { trusted_ = false; }
  // Makes the memory for frames of `width` x `height` ready, here and in the mailbox, so that the
  // first frame at that size does not wait while its pages are faulted in (tens of milliseconds
  // for a large window on some machines). Any thread, before the first draw(); draws nothing.
  void reserve(int width, int height);

 private:
  FrameMailbox& mailbox_;
  gfx::Image pixels_;
  float scale_ = 0;
  bool trusted_ = false;  // the pixels are the last frame's, whole
};

}  // namespace plume

#pragma once
// Hands finished frames from the UI thread to the platform thread. A frame arrives as what
// changed: a region of the UI thread's canvas. The mailbox keeps the newest frame whole and the
// region that changed since the platform thread last took it, so a frame that arrives before
// the one before it was shown adds its region to that one's: only the newest pixels matter, and
// none of what changed is lost. Copies go by region, so a frame that changed a little costs a
// little here too.

#include <functional>
#include <mutex>

#include "gfx/raster.h"

namespace plume {

class FrameMailbox {
 public:
  // UI thread: the pixels of `region` in `canvas` are the newest frame's; outside the region the
  // frame is the one published before. A canvas of another size than the frame before is taken
  // whole. Returns true when nothing was waiting, i.e. the platform thread has to be woken.
  bool publish(const gfx::Image& canvas, const gfx::PixelRegion& region);

  // Any thread: makes the memory for a frame of `width` x `height` ready (every page touched), for
  // the first publish at that size to copy into rather than allocate and fault in while the first
  // frame waits. Shows nothing.
  void reserve(int width, int height);

  // Platform thread: brings `screen` up to the newest frame, copying what changed since the last
  // take (everything when `screen` is of another size), and returns the region it brought:
  // empty when nothing changed. For a window that repaints from its own copy.
  gfx::PixelRegion take(gfx::Image& screen);

  // Platform thread: hands `show` the newest frame and what changed in it since the last take
  // (all of it with `whole`), under the mailbox's lock, unless nothing changed and `whole` is
  // not asked for. For a window that keeps the shown pixels itself (a window surface) and copies
  // what changed straight from the frame, once. Returns the region shown.
  gfx::PixelRegion take(bool whole, const std::function<void(const gfx::Image& frame, const gfx::PixelRegion& changed)>& show);

 private:
  std::mutex mutex_;
  gfx::Image frame_;          // the newest frame, whole
  gfx::PixelRegion changed_;  // changed since the last take
  gfx::Image spare_;          // reserve()'s, until a publish at its size takes it
};

// Copies the pixels of `rect` from one image to another of the same size.
void copyRect(const gfx::Image& from, gfx::Image& to, const gfx::PixelRect& rect);

}  // namespace plume

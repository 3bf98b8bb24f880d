/*
 * Keeps one whole frame and the region changed since it was last taken, both under one mutex.
 * Publishing copies changed pixels in and widens the region; either way of taking hands that
 * region on and empties it. A publish reports whether the region was empty before, so several in a
 * row ask for one wake.
 */
#include "plume/core/frame_mailbox.h"

#include <cstring>
#include <utility>
#include <vector>

namespace plume {

// Both images must have the same size, as one index serves both and the clip uses only `from`. At
// width 40, the rect {10, 10, 5, 5} starts at pixel 410 and copies 20 bytes a row.
void copyRect(const gfx::Image& from, gfx::Image& to, const gfx::PixelRect& rect) {
  const gfx::PixelRect r = rect.intersection({0, 0, from.width, from.height});
  for (int y = r.y; y < r.bottom(); ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * from.width + r.x;
    std::memcpy(to.pixels.data() + at, from.pixels.data() + at, static_cast<std::size_t>(r.width) * 4);
  }
}

bool FrameMailbox::publish(const gfx::Image& canvas, const gfx::PixelRegion& region) {
  std::lock_guard lock(mutex_);
  const bool wasEmpty = changed_.empty();
  if (frame_.width != canvas.width || frame_.height != canvas.height) {
    if (spare_.width == canvas.width && spare_.height == canvas.height) {
      frame_ = std::move(spare_);
      frame_.pixels.assign(canvas.pixels.begin(), canvas.pixels.end());
    } else {
      frame_ = canvas;
    }
    // A reservation of another size is released here too, as it can only serve the first publish.
    spare_ = {};
    changed_ = gfx::PixelRegion({0, 0, canvas.width, canvas.height});
    return wasEmpty;
  }
  for (const gfx::PixelRect& r : region.rects()) copyRect(canvas, frame_, r);
  changed_.add(region);
  return wasEmpty;
}

void FrameMailbox::reserve(int width, int height) {
  // Made outside the lock: the pages are touched while the platform thread may take frames.
  gfx::Image reserved = gfx::Image::blank(width, height);
  std::lock_guard lock(mutex_);
  if (frame_.pixels.empty()) spare_ = std::move(reserved);
}

gfx::PixelRegion FrameMailbox::take(gfx::Image& screen) {
  std::lock_guard lock(mutex_);
  if (frame_.pixels.empty()) return {};
  if (screen.width != frame_.width || screen.height != frame_.height) {
    screen = frame_;
    changed_.clear();
    return gfx::PixelRegion({0, 0, frame_.width, frame_.height});
  }
  gfx::PixelRegion taken = std::move(changed_);
  changed_.clear();
  for (const gfx::PixelRect& r : taken.rects()) copyRect(frame_, screen, r);
  return taken;
}

gfx::PixelRegion FrameMailbox::take(
    bool whole, const std::function<void(const gfx::Image& frame, const gfx::PixelRegion& changed)>& show) {
  std::lock_guard lock(mutex_);
  if (frame_.pixels.empty() || (changed_.empty() && !whole)) return {};
  gfx::PixelRegion taken = whole ? gfx::PixelRegion({0, 0, frame_.width, frame_.height}) : std::move(changed_);
  changed_.clear();
  // Runs with the mutex held, so `show` must not call back into the mailbox: the mutex is not
  // recursive.
  show(frame_, taken);
  return taken;
}

}  // namespace plume

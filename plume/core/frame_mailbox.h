#pragma once
// Hands finished frames from the UI thread to the platform thread. Only the newest frame matters:
// a frame that arrives before the previous one was shown replaces it. Pixel buffers are recycled
// so that steady animation allocates nothing.

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace plume {

struct Frame {
  int width = 0;   // device pixels
  int height = 0;
  std::vector<std::uint32_t> pixels;  // premultiplied ARGB32, row after row, no padding
};

class FrameMailbox {
 public:
  // UI thread: a buffer to draw the next frame into (a recycled one when there is one).
  Frame acquire(int width, int height);

  // UI thread: makes `frame` the one to show. Returns true when no frame was waiting, i.e. the
  // platform thread has to be woken.
  bool publish(Frame frame);

  // Platform thread: the newest frame, if one arrived since the last take.
  std::optional<Frame> take();

  // Platform thread: gives a shown frame's buffer back for reuse.
  void recycle(Frame frame);

 private:
  std::mutex mutex_;
  std::optional<Frame> pending_;
  std::vector<Frame> spare_;
};

}  // namespace plume

#include "plume/core/frame_mailbox.h"

#include <utility>

namespace plume {

Frame FrameMailbox::acquire(int width, int height) {
  Frame frame;
  {
    std::lock_guard lock(mutex_);
    if (!spare_.empty()) {
      frame = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  frame.width = width;
  frame.height = height;
  frame.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  return frame;
}

bool FrameMailbox::publish(Frame frame) {
  std::lock_guard lock(mutex_);
  const bool wasEmpty = !pending_.has_value();
  if (pending_) spare_.push_back(std::move(*pending_));
  pending_ = std::move(frame);
  return wasEmpty;
}

std::optional<Frame> FrameMailbox::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(pending_, std::nullopt);
}

void FrameMailbox::recycle(Frame frame) {
  std::lock_guard lock(mutex_);
  // Two spares cover one frame being drawn while another is shown.
  if (spare_.size() < 2) spare_.push_back(std::move(frame));
}

}  // namespace plume

#pragma once
// FramePacer: hands finished frames to the engine at most once per display refresh.
//
// Rasterising a frame costs milliseconds on the UI thread, while building one costs a fraction of
// that. A burst of changes (an import rebuilding the list after every file) would otherwise
// rasterise a frame per change and starve the work that causes them. The first frame after a
// quiet spell goes out at once, so input still answers without delay; frames that follow within
// one refresh interval wait for its end, and only the newest of them is handed over.
//
// Contract: used on the loop's thread only; the timer it may leave is cancelled when it is
// destroyed.

#include <cstdint>
#include <functional>
#include <optional>

#include "async/event_loop.h"
#include "ui/drawing.h"

namespace sdk {

class FramePacer {
 public:
  using Present = std::function<void(const ui::DisplayList&)>;

  FramePacer(async::EventLoop& loop, async::EventLoop::Duration interval, Present present);
  ~FramePacer();
  FramePacer(const FramePacer&) = delete;
  FramePacer& operator=(const FramePacer&) = delete;

  // Presents `frame` now, or keeps it to present at the end of the current interval (replacing
  // any frame kept before).
  void submit(ui::DisplayList frame);

  // How many frames were handed over.
  std::uint64_t presented() const noexcept { return presented_; }

 private:
  void presentNow(ui::DisplayList frame);

  async::EventLoop& loop_;
  async::EventLoop::Duration interval_;
  Present present_;
  std::optional<async::EventLoop::TimePoint> lastPresent_;
  std::optional<ui::DisplayList> waiting_;
  async::EventLoop::TimerId timer_ = 0;
  std::uint64_t presented_ = 0;
};

}  // namespace sdk

#pragma once
// Runtime: runs one widget tree for a host. It is the View the host drives and the frame
// scheduler, gesture recogniser and focus keeper the nodes use.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "ui/component.h"
#include "ui/frame_damage.h"
#include "ui/host.h"

namespace ui {

class Runtime : public View {
 public:
  using TimePoint = async::EventLoop::TimePoint;
  using Duration = async::EventLoop::Duration;

  // Timings of gesture recognition.
  static constexpr Duration kLongPressDelay = std::chrono::milliseconds(500);
  static constexpr float kSlop = 8;  // logical pixels a press may wander and still tap
  static constexpr Duration kFrameInterval = std::chrono::microseconds(16667);

  Runtime(Host& host, Widget root);
  ~Runtime() override;

  void handle(const InputEvent& event) override;

  Host& host() const { return host_; }
  TextShaper& shaper() const { return host_.textShaper(); }
  Size windowSize() const { return metrics_.size; }
  async::EventLoop& loop() const { return host_.loop(); }
  // The time of the frame being produced; between frames, the time of the last one.
  TimePoint frameTime() const { return frameTime_; }
  Node* root() const { return root_.get(); }
  std::size_t framesDrawn() const { return framesDrawn_; }
  bool frameScheduled() const { return frameScheduled_; }

  // A frame: build what is marked, lay out, paint. Coalesced, and paced by the host's frame
  // interval (see Host).
  void requestFrame();
  void scheduleBuild(ComponentNode& node);
  // While any node animates, frames follow each other at about 60 per second (or at the host's
  // frame interval, if longer).
  void startAnimation(Node& node);
  void stopAnimation(Node& node);

  // Runs `fn` after `delay` unless cancelled first. Ids are never reused.
  std::uint64_t startTimer(Duration delay, std::function<void()> fn);
  void cancelTimer(std::uint64_t id);

  // Keyboard focus: one node at a time (null for none).
  void requestFocus(Node* node);
  Node* focused() const { return focused_; }
  // Keys nobody used (Escape closing the top dialog) go to this handler.
  void setUnhandledKeyHandler(std::function<bool(const KeyEvent&)> handler) { unhandledKey_ = std::move(handler); }
  // Where a key goes first (see handleKey); null before the first build. When nothing inside the
  // top-most focus scope has the focus, or autofocus gave it, the scope's last autofocus node is
  // given it first.
  Node* keyTarget();

  // Painters that draw above the whole tree in this frame (tooltips).
  void paintOnTop(std::function<void(DisplayList&)> painter) { onTop_.push_back(std::move(painter)); }

  // Called by every node that leaves the tree.
  void nodeUnmounted(Node& node);

  // Produces a frame now if one is scheduled.
  void drawFrame();

 private:
  struct Press;

  void handlePointer(const PointerEvent& event);
  // A key goes along the focus route: from keyTarget() up through its ancestors, to each focus
  // target until one uses it (a focused text field keeps the letters typed into it), then to the
  // unhandled-key handler.
  void handleKey(const KeyEvent& event);
  // The last FocusScope in paint order, or the root when there is none.
  Node* topScope() const;
  void dispose();
  std::vector<Node*> hitTest(Point point) const;
  void updateHover(const std::vector<Node*>& path);
  // Hover at the resting mouse again, against the frame just painted: what came up under it (a
  // menu's barrier over a button) or went away takes the hover, as if the mouse had moved.
  void updateHoverAfterFrame();
  void endPress();
  // Makes sure a frame is produced at `at` or earlier (at once when `at` has come).
  void scheduleFrameAt(TimePoint at);
  // The earliest time for a frame after the one drawn at `after`: `interval` after it, or twice
  // the cost that paces. New content counts from pacedFrom_, an animation's next step from the
  // frame it follows.
  TimePoint nextFrameTime(TimePoint after, Duration interval) const;

  Host& host_;
  WindowMetrics metrics_;
  std::unique_ptr<Node> root_;
  bool disposed_ = false;
  bool frameScheduled_ = false;
  bool inFrame_ = false;
  std::uint64_t frameTimer_ = 0;  // a frame waiting for its time; 0 when none or posted at once
  TimePoint frameTimerAt_;
  TimePoint frameTime_;
  // How long the last frame that changed pixels took, from the start of its build to the end of
  // present() (where the host rasterises it), and the one before it (zero until there was one).
  Duration frameCost_{};
  Duration earlierFrameCost_{};
  // When the frame that paces new content was drawn: the last one, unless it was a single frame
  // that changed nothing (see drawFrame).
  TimePoint pacedFrom_;
  bool passedOverEmptyFrame_ = false;
  FrameDamage damage_;
  std::size_t framesDrawn_ = 0;
  std::set<std::pair<int, ComponentNode*>> dirty_;
  std::set<Node*> animating_;
  std::vector<std::function<void(DisplayList&)>> onTop_;
  Node* focused_ = nullptr;
  bool autofocused_ = false;  // the focus came from autofocus, not from requestFocus
  std::function<bool(const KeyEvent&)> unhandledKey_;
  std::vector<Node*> hovered_;
  // Where the mouse is over the window; none once it left, or while a finger is the pointer.
  std::optional<Point> mouseAt_;
  std::unique_ptr<Press> press_;
  std::vector<Node*> secondaryPath_;
  std::set<std::uint64_t> timers_;
  // Tasks posted to the loop hold a weak reference: a runtime gone before they run is skipped.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace ui

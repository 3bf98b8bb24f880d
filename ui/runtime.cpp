#include "ui/runtime.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/shortcuts.h"

namespace ui {

struct Runtime::Press {
  std::vector<Node*> path;
  Point down;
  Point last;
  PointerKind kind = PointerKind::Mouse;
  bool moved = false;  // past the slop: no tap, no long-press
  bool longPressed = false;
  Node* dragger = nullptr;
  Axis axis = Axis::Horizontal;
  std::uint64_t longPressTimer = 0;
  std::vector<std::pair<TimePoint, Point>> samples;  // for the velocity at the end of a drag
};

namespace {

template <class F>
Node* deepest(const std::vector<Node*>& path, F&& wants) {
  for (Node* n : path) {
    if (n == nullptr) continue;
    if (GestureTarget* t = n->gestureTarget(); t != nullptr && wants(*t)) return n;
  }
  return nullptr;
}

float along(Axis axis, Point p) { return axis == Axis::Horizontal ? p.x : p.y; }

}  // namespace

Runtime::Runtime(Host& host, Widget root) : host_(host), metrics_(host.windowMetrics()) {
  frameTime_ = loop().now();
  root_ = root.kind()->create();
  root_->mount(nullptr, *this, std::move(root));
  requestFrame();
}

Runtime::~Runtime() { dispose(); }

std::unique_ptr<View> runApp(Host& host, Widget root) { return std::make_unique<Runtime>(host, std::move(root)); }

void Runtime::handle(const InputEvent& event) {
  if (disposed_) return;
  std::visit(
      [this](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, PointerEvent>) {
          handlePointer(e);
        } else if constexpr (std::is_same_v<E, KeyEvent>) {
          handleKey(e);
        } else if constexpr (std::is_same_v<E, TextInputEvent>) {
          // Text goes to the focused node only while it lies in the layer that takes the keyboard.
          Node* target = keyTarget();
          if (target != nullptr && target == focused_ && target->focusTarget() != nullptr) target->focusTarget()->onText(e.text);
        } else if constexpr (std::is_same_v<E, WindowFocusEvent>) {
          requestFrame();
        } else if constexpr (std::is_same_v<E, ResizeEvent>) {
          metrics_ = e.metrics;
          damage_.reset();
          // Whatever reads the window size rebuilds; states survive.
          std::function<void(Node&)> mark = [&](Node& n) {
            if (auto* c = dynamic_cast<ComponentNode*>(&n)) c->markNeedsBuild();
            n.forEachChild(mark);
          };
          mark(*root_);
          requestFrame();
        } else if constexpr (std::is_same_v<E, CloseEvent>) {
          dispose();
        }
      },
      event);
}

void Runtime::dispose() {
  if (disposed_) return;
  disposed_ = true;
  if (frameTimer_ != 0) loop().cancelTimer(frameTimer_);
  for (auto id : timers_) loop().cancelTimer(id);
  timers_.clear();
  press_.reset();
  root_->unmount();
  root_.reset();
}

void Runtime::requestFrame() {
  // Requests made while a frame is produced are settled when it ends.
  if (disposed_ || inFrame_) return;
  const TimePoint now = loop().now();
  scheduleFrameAt(framesDrawn_ == 0 ? now : std::max(now, nextFrameTime(pacedFrom_, host_.frameInterval())));
}

Runtime::TimePoint Runtime::nextFrameTime(TimePoint after, Duration interval) const {
  // Frames that cost more than half the interval (a slow raster: software drawing, a huge
  // window) would leave the thread no time for anything else; the next one waits as long as the
  // last one took, so frames take at most half the thread and an import or input keeps moving.
  // One costly frame says nothing of the raster, though: the first frames of a start pay once
  // for fonts, glyph caches and the window's first surface, and the page or the list that
  // follows them must not wait for that. A slow raster makes every frame costly, so the cheaper
  // of the last two frames is the cost that paces.
  return after + std::max(interval, 2 * std::min(frameCost_, earlierFrameCost_));
}

void Runtime::scheduleFrameAt(TimePoint at) {
  if (frameScheduled_) {
    // Posted to run at once, or timed early enough (a change during an animation waits for
    // its next tick only when that tick is what the pacing allows anyway).
    if (frameTimer_ == 0 || frameTimerAt_ <= at) return;
    loop().cancelTimer(std::exchange(frameTimer_, 0));
  }
  frameScheduled_ = true;
  auto draw = [this, alive = std::weak_ptr<int>(alive_)] {
    if (!alive.expired()) drawFrame();
  };
  if (at <= loop().now()) {
    loop().post(std::move(draw));
  } else {
    frameTimerAt_ = at;
    frameTimer_ = loop().postAt(at, std::move(draw));
  }
}

void Runtime::scheduleBuild(ComponentNode& node) {
  dirty_.insert({node.depth(), &node});
  requestFrame();
}

void Runtime::startAnimation(Node& node) {
  animating_.insert(&node);
  requestFrame();
}

void Runtime::stopAnimation(Node& node) { animating_.erase(&node); }

std::uint64_t Runtime::startTimer(Duration delay, std::function<void()> fn) {
  auto id = std::make_shared<std::uint64_t>(0);
  *id = loop().postAfter(delay, [this, id, fn = std::move(fn), alive = std::weak_ptr<int>(alive_)] {
    if (alive.expired()) return;
    timers_.erase(*id);
    fn();
  });
  timers_.insert(*id);
  return *id;
}

void Runtime::cancelTimer(std::uint64_t id) {
  if (timers_.erase(id) != 0) loop().cancelTimer(id);
}

void Runtime::requestFocus(Node* node) {
  if (node == focused_) return;
  autofocused_ = false;
  Node* old = std::exchange(focused_, node);
  if (old != nullptr && old->focusTarget() != nullptr) old->focusTarget()->onFocusChange(false);
  if (node != nullptr && node->focusTarget() != nullptr) node->focusTarget()->onFocusChange(true);
  requestFrame();
}

void Runtime::nodeUnmounted(Node& node) {
  if (auto* c = dynamic_cast<ComponentNode*>(&node)) dirty_.erase({node.depth(), c});
  animating_.erase(&node);
  if (focused_ == &node) focused_ = nullptr;
  std::erase(hovered_, &node);
  std::replace(secondaryPath_.begin(), secondaryPath_.end(), &node, static_cast<Node*>(nullptr));
  if (press_) {
    std::replace(press_->path.begin(), press_->path.end(), &node, static_cast<Node*>(nullptr));
    if (press_->dragger == &node) press_->dragger = nullptr;
  }
}

void Runtime::drawFrame() {
  frameScheduled_ = false;
  frameTimer_ = 0;
  if (disposed_) return;
  frameTime_ = loop().now();
  inFrame_ = true;

  while (!dirty_.empty()) {
    ComponentNode* node = dirty_.begin()->second;
    dirty_.erase(dirty_.begin());
    node->buildIfNeeded();
  }

  root_->offset = {};
  root_->layout(Constraints::tight(metrics_.size));

  DisplayList list;
  PaintContext context(list);
  context.visible = {0, 0, metrics_.size.width, metrics_.size.height};
  onTop_.clear();
  root_->paint(context, {0, 0});
  for (auto& painter : onTop_) painter(list);
  onTop_.clear();
  ++framesDrawn_;
  inFrame_ = false;
  const Damage damage = damage_.next(list, metrics_, shaper());
  host_.present(list, damage);
  if (damage.none() && !passedOverEmptyFrame_) {
    // A frame that changed no pixel (a focus change's, just after a start's first frame) showed
    // nothing and cost next to nothing: new content after it is paced from the frame before, not
    // held back an interval. Only one such frame is passed over, so that a node asking for a
    // frame from every frame without changing a pixel is still held to the display's pace.
    passedOverEmptyFrame_ = true;
  } else {
    passedOverEmptyFrame_ = damage.none();
    pacedFrom_ = frameTime_;
    if (!damage.none()) earlierFrameCost_ = std::exchange(frameCost_, loop().now() - frameTime_);
  }

  updateHoverAfterFrame();
  if (!dirty_.empty()) {
    requestFrame();
  } else if (!animating_.empty()) {
    scheduleFrameAt(nextFrameTime(frameTime_, std::max(kFrameInterval, host_.frameInterval())));
  }
}

std::vector<Node*> Runtime::hitTest(Point point) const {
  std::vector<Node*> path;
  if (root_) root_->hitTest(point, path);
  return path;
}

void Runtime::updateHover(const std::vector<Node*>& path) {
  std::vector<Node*> now;
  for (Node* n : path) {
    if (GestureTarget* t = n->gestureTarget(); t != nullptr && t->wantsHover()) now.push_back(n);
  }
  for (Node* n : hovered_) {
    if (std::find(now.begin(), now.end(), n) == now.end()) n->gestureTarget()->onHover(false);
  }
  for (Node* n : now) {
    if (std::find(hovered_.begin(), hovered_.end(), n) == hovered_.end()) n->gestureTarget()->onHover(true);
  }
  hovered_ = std::move(now);
}

void Runtime::updateHoverAfterFrame() {
  // A press hovers nothing until it ends.
  if (mouseAt_ && !press_) updateHover(hitTest(*mouseAt_));
}

void Runtime::endPress() {
  if (!press_) return;
  if (press_->longPressTimer != 0) cancelTimer(press_->longPressTimer);
  auto press = std::move(press_);
  for (Node* n : press->path) {
    if (n != nullptr && n->gestureTarget() != nullptr) n->gestureTarget()->onPressEnd();
  }
}

void Runtime::handlePointer(const PointerEvent& e) {
  if (e.phase == PointerPhase::Leave || e.kind != PointerKind::Mouse) {
    mouseAt_.reset();
  } else if (e.phase != PointerPhase::Cancel) {
    mouseAt_ = e.position;
  }
  switch (e.phase) {
    case PointerPhase::Down: {
      if (e.button == 3) {
        secondaryPath_ = hitTest(e.position);
        return;
      }
      if (e.button != 1 || press_) return;
      updateHover({});
      press_ = std::make_unique<Press>();
      press_->path = hitTest(e.position);
      press_->down = press_->last = e.position;
      press_->kind = e.kind;
      press_->samples.push_back({loop().now(), e.position});
      for (Node* n : press_->path) {
        if (n->gestureTarget() != nullptr) n->gestureTarget()->onPress(e.position);
      }
      if (deepest(press_->path, [](GestureTarget& t) { return t.wantsLongPress(); }) != nullptr) {
        press_->longPressTimer = startTimer(kLongPressDelay, [this] {
          if (!press_) return;
          press_->longPressTimer = 0;
          if (press_->moved || press_->dragger != nullptr) return;
          if (Node* n = deepest(press_->path, [](GestureTarget& t) { return t.wantsLongPress(); })) {
            press_->longPressed = true;
            n->gestureTarget()->onLongPress(press_->down);
          }
        });
      }
      return;
    }
    case PointerPhase::Move: {
      if (!press_) {
        updateHover(hitTest(e.position));
        return;
      }
      Press& p = *press_;
      const Point delta = e.position - p.last;
      p.last = e.position;
      p.samples.push_back({loop().now(), e.position});
      if (p.samples.size() > 20) p.samples.erase(p.samples.begin());
      if (p.dragger != nullptr) {
        p.dragger->gestureTarget()->onDragUpdate(p.axis, along(p.axis, delta), e.position);
        return;
      }
      if (p.longPressed) return;
      const Point total = e.position - p.down;
      const float slop = p.kind == PointerKind::Touch ? 2 * kSlop : kSlop;
      for (Axis axis : {std::abs(total.x) > std::abs(total.y) ? Axis::Horizontal : Axis::Vertical,
                        std::abs(total.x) > std::abs(total.y) ? Axis::Vertical : Axis::Horizontal}) {
        if (std::abs(along(axis, total)) <= slop) continue;
        p.moved = true;
        if (Node* n = deepest(p.path, [axis](GestureTarget& t) { return t.wantsDrag(axis); })) {
          p.dragger = n;
          p.axis = axis;
          if (p.longPressTimer != 0) cancelTimer(std::exchange(p.longPressTimer, 0));
          for (Node* other : p.path) {
            if (other != nullptr && other->gestureTarget() != nullptr) other->gestureTarget()->onPressEnd();
          }
          n->gestureTarget()->onDragStart(axis, p.down);
          n->gestureTarget()->onDragUpdate(axis, along(axis, total), e.position);
          return;
        }
      }
      return;
    }
    case PointerPhase::Up: {
      if (e.button == 3) {
        if (Node* n = deepest(secondaryPath_, [](GestureTarget& t) { return t.wantsSecondaryTap(); })) {
          n->gestureTarget()->onSecondaryTap(e.position);
        }
        secondaryPath_.clear();
        return;
      }
      if (!press_ || e.button != 1) return;
      Press& p = *press_;
      if (p.dragger != nullptr) {
        float velocity = 0;
        const TimePoint now = loop().now();
        auto first = std::find_if(p.samples.begin(), p.samples.end(),
                                  [&](const auto& s) { return now - s.first <= std::chrono::milliseconds(100); });
        if (first != p.samples.end()) {
          const float seconds = std::chrono::duration<float>(now - first->first).count();
          if (seconds > 0.001f) velocity = along(p.axis, e.position - first->second) / seconds;
        }
        Node* dragger = std::exchange(p.dragger, nullptr);
        const Axis axis = p.axis;
        press_.reset();
        dragger->gestureTarget()->onDragEnd(axis, velocity);
        return;
      }
      Node* tapped = nullptr;
      if (!p.moved && !p.longPressed) {
        tapped = deepest(p.path, [](GestureTarget& t) { return t.wantsTap(); });
      }
      endPress();
      if (tapped != nullptr && tapped->mounted()) tapped->gestureTarget()->onTap(e.position);
      // A lifted finger hovers nothing; a mouse goes on hovering where it was released.
      if (e.kind == PointerKind::Mouse) updateHover(hitTest(e.position));
      return;
    }
    case PointerPhase::Cancel: {
      if (press_ && press_->dragger != nullptr) {
        Node* dragger = press_->dragger;
        Axis axis = press_->axis;
        press_.reset();
        dragger->gestureTarget()->onDragEnd(axis, 0);
      }
      endPress();
      return;
    }
    case PointerPhase::Wheel: {
      for (Node* n : hitTest(e.position)) {
        if (n->gestureTarget() != nullptr && n->gestureTarget()->onWheel(e.scroll)) return;
      }
      return;
    }
    case PointerPhase::Leave: updateHover({}); return;
  }
}

Node* Runtime::topScope() const {
  Node* top = root_.get();
  std::function<void(Node&)> walk = [&](Node& n) {
    if (n.widget().is<FocusScope>()) top = &n;
    n.forEachChild(walk);
  };
  if (root_) walk(*root_);
  return top;
}

Node* Runtime::keyTarget() {
  Node* scope = topScope();
  if (scope == nullptr) return nullptr;
  bool inScope = false;
  for (Node* n = focused_; n != nullptr && !inScope; n = n->parent()) inScope = n == scope;
  // A focus that the user gave (a tap into a field) stays. One that autofocus gave moves on to
  // the scope's last autofocus node, which a rebuild may have brought in since (a list that
  // finished loading under the page that took the focus meanwhile).
  if (inScope && !autofocused_) return focused_;
  Node* autofocus = nullptr;
  std::function<void(Node&)> walk = [&](Node& n) {
    if (FocusTarget* t = n.focusTarget(); t != nullptr && t->autofocus()) autofocus = &n;
    n.forEachChild(walk);
  };
  walk(*scope);
  if (autofocus == nullptr) return inScope ? focused_ : scope;
  if (autofocus != focused_) {
    requestFocus(autofocus);
    autofocused_ = true;
  }
  return autofocus;
}

void Runtime::handleKey(const KeyEvent& e) {
  const auto code = static_cast<std::uint16_t>(e.key);
  // Every key that carries its character (as its ASCII value) types it, and so does Space.
  const bool typed = (e.modifiers & (kControl | kAlt | kMeta)) == 0 &&
                     ((code > ' ' && code <= '~') || e.key == KeyCode::Space);
  for (Node* n = keyTarget(); n != nullptr; n = n->parent()) {
    FocusTarget* target = n->focusTarget();
    if (target == nullptr) continue;
    if (target->onKey(e)) return;
    if (typed && target->acceptsText()) return;
  }
  if (e.down && unhandledKey_) unhandledKey_(e);
}

}  // namespace ui

/*
 * Shows a label beside its child after a hover delay or on a long-press. Pointer events switch
 * showing_ through show(), which requests a frame, and painting then measures the label and queues
 * it above the rest of the tree. One timer slot serves both the hover delay and the long-press
 * display, so hover changes and presses cancel it before anything else.
 */
#include "ui/tooltip.h"

#include <algorithm>

#include "ui/runtime.h"
#include "ui/text.h"

namespace ui {

namespace {

constexpr float kShortcutGap = 12;
constexpr Color kShortcutColor{0xFFBDBDBD};

class TooltipNode : public ProxyNode, public GestureTarget {
 public:
  GestureTarget* gestureTarget() override { return this; }
  bool wantsHover() const override { return true; }
  bool wantsLongPress() const override { return true; }
  bool showing() const { return showing_; }

  void onHover(bool inside) override {
    cancel();
    if (!inside) {
      pressed_ = false;
      show(false);
    } else if (!pressed_) {
      timer_ = runtime().startTimer(Tooltip::kHoverDelay, [this] {
        // Zero means no timer is pending; clearing it here stops a later cancel() from using an id
        // that has already fired.
        timer_ = 0;
        show(true);
      });
    }
  }
  // A press hides the tooltip, and it stays hidden until the pointer has left the child: the
  // pointer that clicked rests on the button, and the label coming back would stand over what
  // the press opened (a menu below the button).
  void onPress(Point) override {
    cancel();
    pressed_ = true;
    show(false);
  }
  void onLongPress(Point) override {
    show(true);
    timer_ = runtime().startTimer(Tooltip::kLongPressShow, [this] {
      timer_ = 0;
      show(false);
    });
  }

 protected:
  Widget childWidget() const override { return widget_.as<Tooltip>().child; }

  void performPaint(PaintContext& context, Point origin) override {
    ProxyNode::performPaint(context, origin);
    const Tooltip& d = widget_.as<Tooltip>();
    if (!showing_ || (d.message.empty() && d.shortcut.empty())) return;
    const Rect anchor = globalRect();
    const Size window = runtime().windowSize();
    TextShaper& shaper = runtime().shaper();
    // The 32 is a margin of 8 and a padding of 8 on both sides, so the widest message alone still
    // fits the window.
    TextBlock block{.text = d.message, .font = {.size = 12}, .maxWidth = window.width - 32};
    TextBlock keys{.text = d.shortcut, .font = {.size = 12}};
    const Size text = d.message.empty() ? Size{} : shaper.measure(block).size;
    const Size key = d.shortcut.empty() ? Size{} : shaper.measure(keys).size;
    const float gap = text.width > 0 && key.width > 0 ? kShortcutGap : 0;
    const float width = text.width + gap + key.width + 16;
    const float height = std::max({24.0f, text.height + 8, key.height + 8});
    // Centred on the child but kept 8 from the window's edges: a label 100 wide over a centre at
    // 20 would start at -30 and is moved to 8. The inner max keeps the upper bound from falling
    // below the lower one, which std::clamp requires.
    float x = std::clamp(anchor.center().x - width / 2, 8.0f, std::max(8.0f, window.width - width - 8));
    float y = anchor.bottom() + 8;
    // Goes above the child when there's no room below. In a window 600 high, a child from 560 to
    // 590 puts a label of 24 at 598, so it moves to 528.
    if (y + height > window.height - 8) y = anchor.y - 8 - height;
    // Everything is captured by value, so the callback doesn't depend on this function's locals.
    runtime().paintOnTop([block, keys, x, y, width, height, text, key, gap](DisplayList& list) {
      list.fill({x, y, width, height}, Color{0xE6616161}, 4);
      if (!block.text.empty()) {
        list.add(op::Text{.origin = {x + 8, y + (height - text.height) / 2}, .block = block, .colors = {colors::white}});
      }
      if (!keys.text.empty()) {
        list.add(op::Text{.origin = {x + 8 + text.width + gap, y + (height - key.height) / 2},
                          .block = keys,
                          .colors = {kShortcutColor}});
      }
    });
  }

  // The timer callbacks capture this node, so none may be left pending once it is unmounted.
  void willUnmount() override { cancel(); }

 private:
  void cancel() {
    if (timer_ != 0) runtime().cancelTimer(std::exchange(timer_, 0));
  }
  void show(bool on) {
    if (on == showing_) return;
    showing_ = on;
    runtime().requestFrame();
  }
  bool showing_ = false;
  bool pressed_ = false;  // pressed since the pointer last left
  std::uint64_t timer_ = 0;
};

}  // namespace

std::unique_ptr<Node> Tooltip::createNode() { return std::make_unique<TooltipNode>(); }

}  // namespace ui

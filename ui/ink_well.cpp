/*
 * Wraps a child and paints a translucent overlay over it that follows the pointer. The press and
 * hover callbacks go through setLook, which stores both flags and asks for a frame; performPaint
 * then turns the flags into an overlay strength.
 */
#include "ui/ink_well.h"

#include "ui/runtime.h"

namespace ui {

namespace {

class InkWellNode : public ProxyNode, public GestureTarget {
 public:
  GestureTarget* gestureTarget() override { return this; }
  bool wantsTap() const override { return static_cast<bool>(desc().onTap); }
  bool wantsLongPress() const override { return static_cast<bool>(desc().onLongPress); }
  bool wantsHover() const override { return static_cast<bool>(desc().onTap); }
  void onPress(Point) override { setLook(hovered_, true); }
  void onPressEnd() override { setLook(hovered_, false); }
  void onHover(bool inside) override { setLook(inside, pressed_); }
  void onTap(Point) override { desc().onTap(); }
  void onLongPress(Point) override { desc().onLongPress(); }

 protected:
  const InkWell& desc() const { return widget_.as<InkWell>(); }
  Widget childWidget() const override { return desc().child; }

  void performPaint(PaintContext& context, Point origin) override {
    ProxyNode::performPaint(context, origin);
    // Pressed wins over hovered. 0x1F is 31 of 255, about 12% opaque; 0x0A is 10 of 255, about 4%.
    const std::uint8_t alpha = pressed_ ? 0x1F : hovered_ ? 0x0A : 0;
    if (alpha != 0) {
      context.list.fill({origin.x, origin.y, size().width, size().height}, desc().overlay.withAlpha(alpha),
                        desc().radius);
    }
  }

 private:
  void setLook(bool hovered, bool pressed) {
    // A repeated report of the same state ends here, so it costs no frame.
    if (hovered == hovered_ && pressed == pressed_) return;
    hovered_ = hovered;
    pressed_ = pressed;
    runtime().requestFrame();
  }
  bool hovered_ = false;
  bool pressed_ = false;
};

}  // namespace

std::unique_ptr<Node> InkWell::createNode() { return std::make_unique<InkWellNode>(); }

}  // namespace ui

/*
 * Measures, places, paints and hit-tests the basic boxes. The createNode functions at the end make
 * the nodes; a layout call hands Constraints down and gets a Size back, and the parent then sets
 * the child's offset relative to its own top-left corner. Nodes with one child share a small base
 * and override just the steps that differ, while rows, columns and stacks hold a list that
 * updateChildren matches to the new widgets on a rebuild. Settings are read from the current
 * widget at the time of use, so a node has no copy to keep in step.
 */
#include "ui/basic.h"

#include <algorithm>

#include "ui/runtime.h"

namespace ui {

namespace {

// Tells ProxyNode which widget to build as the child. A subclass that overrides nothing more, such
// as ExpandedNode, just passes layout and painting through.
template <class W>
class SingleChildNode : public ProxyNode {
 protected:
  const W& desc() const { return widget_.as<W>(); }
  Widget childWidget() const override { return desc().child; }
};

class SizedBoxNode : public SingleChildNode<SizedBox> {
  Size performLayout(const Constraints& c) override {
    Constraints inner = c;
    // Setting minimum and maximum to the same value leaves the child no choice. The parent's range
    // still wins: a width of 300 under a range of 0 to 200 becomes 200.
    if (desc().width) inner.minWidth = inner.maxWidth = std::clamp(*desc().width, c.minWidth, c.maxWidth);
    if (desc().height) inner.minHeight = inner.maxHeight = std::clamp(*desc().height, c.minHeight, c.maxHeight);
    if (child_) {
      child_->offset = {};
      return child_->layout(inner);
    }
    return inner.smallest();
  }
};

class PaddingNode : public SingleChildNode<Padding> {
  // The child is measured in what the padding leaves, and the padding is then added back. With 24
  // left and right and at most 280 allowed, the child may be up to 232 wide; if it takes 100, the
  // result is 148. Without a child the padding alone gives the size.
  Size performLayout(const Constraints& c) override {
    const EdgeInsets& p = desc().padding;
    Size inner{};
    if (child_) {
      inner = child_->layout(c.deflate(p));
      child_->offset = {p.left, p.top};
    }
    return {inner.width + p.horizontal(), inner.height + p.vertical()};
  }
};

class AlignNode : public SingleChildNode<Align> {
  Size performLayout(const Constraints& c) override {
    Size childSize{};
    if (child_) childSize = child_->layout(c.loosen());
    // An unbounded axis has no extent to fill, so there the box takes the child's own size.
    Size size = c.constrain({c.hasBoundedWidth() ? c.maxWidth : childSize.width,
                             c.hasBoundedHeight() ? c.maxHeight : childSize.height});
    if (child_) child_->offset = desc().alignment.place(childSize, size);
    return size;
  }
};

class ContainerNode : public SingleChildNode<Container> {
  // A box with a visible colour takes hits on its whole area; a fully transparent one leaves them
  // to the child.
  bool hitTestSelf() override { return desc().color.alpha() != 0; }

  // Works from the outside in: `c` is the range for the box without its margin, `inner` the range
  // for the child without the padding. With width 100, padding 8 and margin 10 on both sides, the
  // child gets 84, the box is 100 and the node reports 120.
  Size performLayout(const Constraints& outer) override {
    const Container& d = desc();
    Constraints c = outer.deflate(d.margin);
    if (d.width) c.minWidth = c.maxWidth = std::clamp(*d.width, c.minWidth, c.maxWidth);
    if (d.height) c.minHeight = c.maxHeight = std::clamp(*d.height, c.minHeight, c.maxHeight);
    const bool fills = d.alignment.has_value();
    Constraints inner = c.deflate(d.padding);
    // A child forced to the full size would leave the alignment nothing to place.
    if (fills) inner = inner.loosen();
    Size childSize{};
    if (child_) childSize = child_->layout(inner);
    Size box = c.constrain({childSize.width + d.padding.horizontal(), childSize.height + d.padding.vertical()});
    if (fills) {
      // A fixed width or height has already narrowed `c` to one value, so filling up to the
      // maximum keeps it.
      box = c.constrain({c.hasBoundedWidth() ? c.maxWidth : box.width, c.hasBoundedHeight() ? c.maxHeight : box.height});
    }
    if (child_) {
      Size space{box.width - d.padding.horizontal(), box.height - d.padding.vertical()};
      Point at = d.alignment.value_or(Alignment::topLeft()).place(childSize, space);
      child_->offset = {d.margin.left + d.padding.left + at.x, d.margin.top + d.padding.top + at.y};
    }
    return {box.width + d.margin.horizontal(), box.height + d.margin.vertical()};
  }

  // size() includes the margin, so it is taken off again to find the box. The shadow goes first,
  // so that the background covers it, and the child last.
  void performPaint(PaintContext& context, Point origin) override {
    const Container& d = desc();
    Rect box{origin.x + d.margin.left, origin.y + d.margin.top, size().width - d.margin.horizontal(),
             size().height - d.margin.vertical()};
    if (d.elevation > 0) context.list.add(op::Shadow{box, d.radius, d.elevation});
    if (d.color.alpha() != 0) context.list.fill(box, d.color, d.radius);
    ProxyNode::performPaint(context, origin);
  }
};

// Has no layout of its own: FlexNode recognises the widget type, reads its flex and hands it a
// tight main extent.
class ExpandedNode : public SingleChildNode<Expanded> {};

// Row and Column: children in a line; Expanded children share what the others leave.
template <class W, Axis kAxis>
class FlexNode : public Node {
 public:
  void forEachChild(const std::function<void(Node&)>& visit) override {
    for (auto& c : children_) visit(*c);
  }

 protected:
  void rebuild() override { updateChildren(children_, widget_.as<W>().children); }

  // These three let one layout serve both directions: the code below thinks in main and cross
  // extents and turns them into width and height only here.
  static float main(Size s) { return kAxis == Axis::Horizontal ? s.width : s.height; }
  static float cross(Size s) { return kAxis == Axis::Horizontal ? s.height : s.width; }
  static Size make(float mainExtent, float crossExtent) {
    return kAxis == Axis::Horizontal ? Size{mainExtent, crossExtent} : Size{crossExtent, mainExtent};
  }

  // Children that are not Expanded are measured first, since only then is the free space known;
  // Expanded ones share it by flex, and a last pass places them all. In a row 300 wide with a
  // fixed child of 100 and flexes 1 and 3, the 200 left over is split into 50 and 150.
  Size performLayout(const Constraints& c) override {
    const W& d = widget_.as<W>();
    const float maxMain = kAxis == Axis::Horizontal ? c.maxWidth : c.maxHeight;
    const float maxCross = kAxis == Axis::Horizontal ? c.maxHeight : c.maxWidth;
    const bool stretch = d.crossAxisAlignment == CrossAxisAlignment::Stretch;
    auto childConstraints = [&](float minMain, float maxMainExtent) {
      Size lo = make(minMain, stretch ? maxCross : 0);
      Size hi = make(maxMainExtent, maxCross);
      return Constraints{lo.width, hi.width, lo.height, hi.height};
    };

    float used = 0;
    int totalFlex = 0;
    float crossExtent = 0;
    for (auto& child : children_) {
      if (child->widget().template is<Expanded>()) {
        // A flex below 1 counts as 1, here and in the share below, so totalFlex is never 0 when it
        // divides.
        totalFlex += std::max(1, child->widget().template as<Expanded>().flex);
        continue;
      }
      // The main axis is unbounded here, so the child takes its natural extent even if the
      // children together then overflow.
      Size s = child->layout(childConstraints(0, kInfinity));
      used += main(s);
      crossExtent = std::max(crossExtent, cross(s));
    }
    // With an unbounded main axis, or when the others already use it all, Expanded children get an
    // extent of 0.
    const float free = maxMain < kInfinity ? std::max(0.0f, maxMain - used) : 0;
    for (auto& child : children_) {
      if (!child->widget().template is<Expanded>()) continue;
      const float share = free * static_cast<float>(std::max(1, child->widget().template as<Expanded>().flex)) /
                          static_cast<float>(totalFlex);
      Size s = child->layout(childConstraints(share, share));
      used += main(s);
      crossExtent = std::max(crossExtent, cross(s));
    }
    if (stretch && maxCross < kInfinity) crossExtent = maxCross;
    const float mainExtent = d.mainAxisSize == MainAxisSize::Max && maxMain < kInfinity ? maxMain : used;
    Size size = c.constrain(make(mainExtent, crossExtent));

    // Overflowing children leave 0 rather than a negative rest, so End and Center then start at 0
    // as Start does.
    const float leftover = std::max(0.0f, main(size) - used);
    float position = 0;
    float gap = 0;
    switch (d.mainAxisAlignment) {
      case MainAxisAlignment::Start: break;
      case MainAxisAlignment::End: position = leftover; break;
      case MainAxisAlignment::Center: position = leftover / 2; break;
      case MainAxisAlignment::SpaceBetween:
        // A lone child has no gap, and dividing by 0 must be avoided. Three children with 60 left
        // over get two gaps of 30.
        gap = children_.size() > 1 ? leftover / static_cast<float>(children_.size() - 1) : 0;
        break;
    }
    for (auto& child : children_) {
      float crossPos = 0;
      // Start and Stretch keep crossPos at 0.
      const float room = cross(size) - cross(child->size());
      if (d.crossAxisAlignment == CrossAxisAlignment::Center) crossPos = room / 2;
      if (d.crossAxisAlignment == CrossAxisAlignment::End) crossPos = room;
      child->offset = kAxis == Axis::Horizontal ? Point{position, crossPos} : Point{crossPos, position};
      position += main(child->size()) + gap;
    }
    return size;
  }

 private:
  std::vector<std::unique_ptr<Node>> children_;
};

class PositionedNode : public SingleChildNode<Positioned> {};

class StackNode : public Node {
 public:
  void forEachChild(const std::function<void(Node&)>& visit) override {
    for (auto& c : children_) visit(*c);
  }

 protected:
  void rebuild() override { updateChildren(children_, widget_.as<Stack>().children); }

  // The stack's own size must be settled before Positioned children are measured against it, so
  // the others are laid out first; Positioned ones never make the stack bigger.
  Size performLayout(const Constraints& c) override {
    Size biggest{0, 0};
    const bool expand = widget_.as<Stack>().expand;
    for (auto& child : children_) {
      if (child->widget().is<Positioned>()) continue;
      Size s = child->layout(expand ? Constraints::tight(c.biggest()) : c.loosen());
      biggest = {std::max(biggest.width, s.width), std::max(biggest.height, s.height)};
    }
    Size size = c.constrain({c.hasBoundedWidth() ? c.maxWidth : biggest.width,
                             c.hasBoundedHeight() ? c.maxHeight : biggest.height});
    for (auto& child : children_) {
      if (!child->widget().is<Positioned>()) {
        child->offset = widget_.as<Stack>().alignment.place(child->size(), size);
        continue;
      }
      const Positioned& p = child->widget().as<Positioned>();
      Constraints cc{0, size.width, 0, size.height};
      // An explicit extent beats a pair of edges: left 10 and right 20 in a width of 200 give 170,
      // unless a width is set. With neither, the range stays from 0 to the stack's size.
      auto fix = [](std::optional<float> a, std::optional<float> b, std::optional<float> extent, float total,
                    float& min, float& max) {
        if (extent) min = max = *extent;
        else if (a && b) min = max = std::max(0.0f, total - *a - *b);
      };
      fix(p.left, p.right, p.width, size.width, cc.minWidth, cc.maxWidth);
      fix(p.top, p.bottom, p.height, size.height, cc.minHeight, cc.maxHeight);
      Size s = child->layout(cc);
      // The near edge wins when both are given, and with neither the child sits at 0. A child 56
      // wide with right 16 in a stack 400 wide lands at 400 - 16 - 56 = 328.
      float x = p.left ? *p.left : p.right ? size.width - *p.right - s.width : 0;
      float y = p.top ? *p.top : p.bottom ? size.height - *p.bottom - s.height : 0;
      child->offset = {x, y};
    }
    return size;
  }

 private:
  std::vector<std::unique_ptr<Node>> children_;
};

class ClipRectNode : public SingleChildNode<ClipRect> {
  void performPaint(PaintContext& context, Point origin) override {
    // Save and restore confine the clip to this child; without them it would also cut off whatever
    // is painted afterwards.
    context.list.save();
    context.list.clip({origin.x, origin.y, size().width, size().height}, desc().radius);
    ProxyNode::performPaint(context, origin);
    context.list.restore();
  }
};

class GestureDetectorNode : public SingleChildNode<GestureDetector>, public GestureTarget {
 public:
  GestureTarget* gestureTarget() override { return this; }
  bool wantsTap() const override { return static_cast<bool>(desc().onTap); }
  bool wantsLongPress() const override { return static_cast<bool>(desc().onLongPress); }
  bool wantsSecondaryTap() const override { return static_cast<bool>(desc().onSecondaryTap); }
  // The callbacks are called without a check, and an empty std::function throws when called, so a
  // caller must first ask the matching wants method.
  void onTap(Point) override { desc().onTap(); }
  void onLongPress(Point) override { desc().onLongPress(); }
  void onSecondaryTap(Point p) override { desc().onSecondaryTap(p); }
};

}  // namespace

std::unique_ptr<Node> SizedBox::createNode() { return std::make_unique<SizedBoxNode>(); }
std::unique_ptr<Node> Padding::createNode() { return std::make_unique<PaddingNode>(); }
std::unique_ptr<Node> Align::createNode() { return std::make_unique<AlignNode>(); }
std::unique_ptr<Node> Container::createNode() { return std::make_unique<ContainerNode>(); }
std::unique_ptr<Node> Expanded::createNode() { return std::make_unique<ExpandedNode>(); }
std::unique_ptr<Node> Row::createNode() { return std::make_unique<FlexNode<Row, Axis::Horizontal>>(); }
std::unique_ptr<Node> Column::createNode() { return std::make_unique<FlexNode<Column, Axis::Vertical>>(); }
std::unique_ptr<Node> Positioned::createNode() { return std::make_unique<PositionedNode>(); }
std::unique_ptr<Node> Stack::createNode() { return std::make_unique<StackNode>(); }
std::unique_ptr<Node> ClipRect::createNode() { return std::make_unique<ClipRectNode>(); }
std::unique_ptr<Node> GestureDetector::createNode() { return std::make_unique<GestureDetectorNode>(); }

}  // namespace ui

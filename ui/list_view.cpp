/*
 * Scrolls rows of unknown height by keeping one offset and building, at each layout, just the rows
 * that the viewport cuts. Drags and the wheel change the offset and ask for a frame; a fling
 * recomputes it during layout. layoutRows then clamps it, finds the first visible row from
 * measured or estimated heights, and reuses, builds or unmounts row nodes. Keys and a changed
 * highlight leave a row index in reveal_, which the next performLayout scrolls into view. The
 * highlight itself belongs to the list's owner: onKey reports a new index, and a rebuild brings it
 * back.
 */
#include "ui/list_view.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "ui/runtime.h"

namespace ui {

namespace {

// Fling friction: the speed falls by e^-kFriction per second.
constexpr float kFriction = 4;
// Stands in for a row's height until at least one row has been measured.
constexpr float kEstimatedRow = 56;
// Rows measured while a row is brought into view may move it again; this many passes settle it.
constexpr int kRevealPasses = 3;

class ListViewNode : public Node, public GestureTarget, public FocusTarget {
 public:
  void forEachChild(const std::function<void(Node&)>& visit) override {
    for (auto& [index, node] : items_) visit(*node);
  }
  GestureTarget* gestureTarget() override { return this; }
  FocusTarget* focusTarget() override { return this; }

  bool wantsDrag(Axis axis) const override { return axis == Axis::Vertical; }
  void onDragStart(Axis, Point) override { stopFling(); }
  // Dragging down must show earlier rows, so the offset moves against the pointer.
  void onDragUpdate(Axis, float delta, Point) override { scrollBy(-delta); }
  void onDragEnd(Axis, float velocity) override {
    if (std::abs(velocity) < 50) return;
    flingVelocity_ = -velocity;
    flingStart_ = runtime().frameTime();
    flingFrom_ = offset_;
    flinging_ = true;
    runtime().startAnimation(*this);
  }
  bool onWheel(Point scroll) override {
    stopFling();
    scrollBy(scroll.y);
    return true;
  }

  bool autofocus() const override { return desc().autofocus && desc().onHighlight; }
  bool onKey(const KeyEvent& e) override;

  bool hitTest(Point point, std::vector<Node*>& path) override {
    // Rows scrolled out of the viewport are painted clipped: they must not take taps either.
    if (!globalRect().contains(point)) return false;
    return Node::hitTest(point, path);
  }

 protected:
  const ListView& desc() const { return widget_.as<ListView>(); }

  void rebuild() override {
    rebuildItems_ = true;
    // Compared with the last highlight seen, so a rebuild for another reason does not pull the
    // list back to a row the user has scrolled away from.
    if (desc().highlighted != shownHighlight_) {
      shownHighlight_ = desc().highlighted;
      reveal_ = shownHighlight_;
    }
  }

  Size performLayout(const Constraints& c) override {
    const Size viewport = c.biggest();
    const int count = std::max(0, desc().itemCount);
    // Heights are kept by index: added rows start at -1, and an old height is replaced when its
    // row is next laid out.
    extents_.resize(static_cast<std::size_t>(count), -1);
    if (flinging_) advanceFling();
    layoutRows(viewport);
    if (reveal_ >= 0 && reveal_ < count) {
      // A fling left running would overwrite the revealed offset at the next layout.
      stopFling();
      for (int pass = 0; pass < kRevealPasses && scrollToShow(reveal_, viewport.height); ++pass) layoutRows(viewport);
    }
    reveal_ = -1;
    return viewport;
  }

  void performPaint(PaintContext& context, Point origin) override {
    context.list.save();
    context.list.clip({origin.x, origin.y, size().width, size().height});
    Node::performPaint(context, origin);
    context.list.restore();
  }

 private:
  float extent(int i, float estimate) const {
    const float e = extents_[static_cast<std::size_t>(i)];
    return e >= 0 ? e : estimate;
  }
  // Mean of the measured heights: with rows of 60 and 80 measured, each unmeasured row counts as
  // 70.
  float estimate() const {
    float known = 0;
    int measured = 0;
    for (float e : extents_) {
      if (e >= 0) known += e, ++measured;
    }
    return measured > 0 ? known / static_cast<float>(measured) : kEstimatedRow;
  }

  // Builds and places the rows the viewport shows at the current offset.
  void layoutRows(Size viewport) {
    const ListView& d = desc();
    const int count = std::max(0, d.itemCount);
    const float guess = estimate();
    auto total = [&] {
      float sum = d.padding.vertical();
      for (int i = 0; i < count; ++i) sum += extent(i, guess);
      return sum;
    };
    offset_ = std::clamp(offset_, 0.0f, std::max(0.0f, total() - viewport.height));

    // Skips the rows that end at or above the offset. With no padding, rows of 56 and an offset of
    // 120, it stops at index 2 with y = 112, so that row is placed at -8, partly cut off.
    int index = 0;
    float y = d.padding.top;
    while (index < count && y + extent(index, guess) <= offset_) y += extent(index++, guess);

    std::map<int, std::unique_ptr<Node>> kept;
    const Constraints rowConstraints{std::max(0.0f, viewport.width - d.padding.horizontal()),
                                     std::max(0.0f, viewport.width - d.padding.horizontal()), 0, kInfinity};
    fullyVisible_ = 0;
    while (index < count && y < offset_ + viewport.height) {
      std::unique_ptr<Node> node;
      // Taking the node out of items_ matters: whatever is left there after the loop is out of
      // view and gets unmounted. A node that stays in view is reused without calling itemBuilder,
      // unless a rebuild made its content stale.
      if (auto it = items_.find(index); it != items_.end()) node = std::move(it->second), items_.erase(it);
      if (!node || rebuildItems_) {
        node = updateChild(std::move(node), d.itemBuilder(buildContext(), index));
      }
      if (node) {
        extents_[static_cast<std::size_t>(index)] = node->layout(rowConstraints).height;
        node->offset = {d.padding.left, y - offset_};
        if (node->offset.y >= 0 && node->offset.y + node->size().height <= viewport.height) ++fullyVisible_;
        kept.emplace(index, std::move(node));
      } else {
        // A row without a node counts as measured with height 0, so the loop moves on to the next
        // one.
        extents_[static_cast<std::size_t>(index)] = 0;
      }
      y += extent(index, guess);
      ++index;
    }
    for (auto& [i, node] : items_) node->unmount();
    items_ = std::move(kept);
    rebuildItems_ = false;
    // Rows measured for the first time may have changed the total: keep the end in reach.
    const float maxOffset = std::max(0.0f, total() - viewport.height);
    if (offset_ > maxOffset) offset_ = maxOffset;
  }

  // Moves the offset so that row `index` is wholly in view inside the padding (its top, when it
  // is taller than that); false when it already is.
  bool scrollToShow(int index, float height) {
    // Example: viewport 400, offset 0, bottom padding 80, row top 350 and height 60. The row needs
    // 350 + 60 + 80 = 490, so the offset becomes 90 and the row ends at 320, just above the
    // padding.
    const EdgeInsets& padding = desc().padding;
    float top = 0;
    float rowHeight = 0;
    if (auto it = items_.find(index); it != items_.end()) {
      top = offset_ + it->second->offset.y;
      rowHeight = it->second->size().height;
    } else {
      const float guess = estimate();
      top = desc().padding.top;
      for (int i = 0; i < index; ++i) top += extent(i, guess);
      rowHeight = extent(index, guess);
    }
    float wanted = offset_;
    if (top - padding.top < offset_ || rowHeight > height - padding.vertical()) {
      wanted = top - padding.top;
    } else if (top + rowHeight + padding.bottom > offset_ + height) {
      wanted = top + rowHeight + padding.bottom - height;
    }
    if (std::abs(wanted - offset_) < 0.5f) return false;
    offset_ = wanted;
    return true;
  }

  void scrollBy(float delta) {
    // May leave the valid range; layoutRows clamps it before placing rows.
    offset_ += delta;
    runtime().requestFrame();
  }

  void stopFling() {
    if (!flinging_) return;
    flinging_ = false;
    runtime().stopAnimation(*this);
  }

  void advanceFling() {
    // The distance is worked out from the start of the fling, so uneven frame times do not change
    // its path. A speed of 800 travels at most 800 / 4 = 200 pixels and drops below 10, where the
    // fling ends, after about 1.1 seconds.
    const float t = std::chrono::duration<float>(runtime().frameTime() - flingStart_).count();
    const float decay = std::exp(-kFriction * t);
    offset_ = flingFrom_ + flingVelocity_ / kFriction * (1 - decay);
    if (std::abs(flingVelocity_ * decay) < 10) stopFling();
  }

  std::map<int, std::unique_ptr<Node>> items_;
  std::vector<float> extents_;  // measured row heights, -1 where not yet measured
  float offset_ = 0;
  int fullyVisible_ = 0;  // rows wholly inside the viewport at the last layout
  int shownHighlight_ = -1;
  int reveal_ = -1;  // a row to bring into view at the next layout
  bool rebuildItems_ = true;
  bool flinging_ = false;
  float flingVelocity_ = 0;
  float flingFrom_ = 0;
  Runtime::TimePoint flingStart_;
};

bool ListViewNode::onKey(const KeyEvent& e) {
  const ListView& d = desc();
  const int count = d.itemCount;
  if (!e.down || !d.onHighlight || count <= 0) return false;
  if (std::find_if(ListView::highlightKeys().begin(), ListView::highlightKeys().end(),
                   [&](const KeyCombination& k) { return k.matches(e); }) == ListView::highlightKeys().end()) {
    return false;
  }
  const int current = d.highlighted;
  // One row less than a full page, so a row of the old page stays in sight: with 7 rows fully
  // visible, Page Down moves from 3 to 9. The step is at least 1.
  const int page = std::max(1, fullyVisible_ - 1);
  int next = 0;
  switch (e.key) {
    case KeyCode::Up: next = current - 1; break;
    case KeyCode::Down: next = current + 1; break;
    case KeyCode::PageUp: next = current - page; break;
    case KeyCode::PageDown: next = current + page; break;
    case KeyCode::Home: next = 0; break;
    case KeyCode::End: next = count - 1; break;
    default: return false;
  }
  // Without a highlight, every key but End starts at the first row.
  if (current < 0 || current >= count) next = e.key == KeyCode::End ? count - 1 : 0;
  next = std::clamp(next, 0, count - 1);
  // Set even when the highlight does not move: Up on row 0 still brings that row back after it was
  // scrolled out of view.
  reveal_ = next;
  runtime().requestFrame();
  if (next != current) {
    // A copy: the callback may rebuild the tree that holds this description.
    const std::function<void(int)> onHighlight = d.onHighlight;
    onHighlight(next);
  }
  return true;
}

}  // namespace

const std::vector<KeyCombination>& ListView::highlightKeys() {
  static const std::vector<KeyCombination> keys{{KeyCode::Up}, {KeyCode::Down}, {KeyCode::PageUp},
                                               {KeyCode::PageDown}, {KeyCode::Home}, {KeyCode::End}};
  return keys;
}

std::unique_ptr<Node> ListView::createNode() { return std::make_unique<ListViewNode>(); }

}  // namespace ui

/*
 * Edits a controller's text on behalf of a TextField widget. Taps, drags, keys and typed text all
 * become setSelection or replaceSelection calls on the controller, whose listener requests a
 * frame. Layout then copies the text into a block and keeps its metrics, and painting draws the
 * highlight, text and caret from them. Hit tests and caret positions also use the block of the
 * last layout, while cursor stops are worked out from the controller's current text. Clipboard and
 * menu answers arrive later, so their callbacks guard against the field having gone.
 */
#include "ui/text_field.h"

#include <algorithm>

#include "ui/app.h"
#include "ui/icons.h"
#include "ui/runtime.h"

namespace ui {

namespace {

constexpr float kPaddingTop = 8;
constexpr float kPaddingBottom = 10;

class TextFieldNode : public Node, public GestureTarget, public FocusTarget {
 public:
  GestureTarget* gestureTarget() override { return this; }
  FocusTarget* focusTarget() override { return this; }

  bool wantsTap() const override { return true; }
  bool wantsLongPress() const override { return true; }
  bool wantsSecondaryTap() const override { return true; }
  bool wantsDrag(Axis axis) const override { return axis == Axis::Horizontal; }

  void onTap(Point p) override {
    runtime().requestFocus(this);
    controller().setSelection(TextSelection::caret(indexAt(p)));
  }
  void onDragStart(Axis, Point p) override {
    runtime().requestFocus(this);
    controller().setSelection(TextSelection::caret(indexAt(p)));
  }
  // Keeps the base that onDragStart set and moves only the extent, so dragging left puts the
  // extent before the base; start() and end() put them in order.
  void onDragUpdate(Axis, float, Point p) override {
    controller().setSelection({controller().selection().base, indexAt(p)});
  }
  void onLongPress(Point p) override {
    runtime().requestFocus(this);
    showContextMenu(p);
  }
  void onSecondaryTap(Point p) override {
    runtime().requestFocus(this);
    const std::size_t at = indexAt(p);
    const TextSelection s = controller().selection();
    // A click inside the selection or on its edge keeps it, so that Cut and Copy in the menu can
    // act on it. With 2 to 5 selected, offset 5 keeps the selection and 6 replaces it with a
    // caret.
    if (at < s.start() || at > s.end()) controller().setSelection(TextSelection::caret(at));
    showContextMenu(p);
  }

  void onFocusChange(bool) override { runtime().requestFrame(); }
  bool autofocus() const override { return widget_.as<TextField>().autofocus; }
  bool acceptsText() const override { return true; }
  void onText(const std::string& text) override { controller().replaceSelection(text); }
  bool onKey(const KeyEvent& e) override;

 protected:
  TextEditingController& controller() const { return *widget_.as<TextField>().controller; }

  void rebuild() override {
    auto current = widget_.as<TextField>().controller;
    // Only a different controller is subscribed to, so rebuilding with the same one doesn't add a
    // second listener. The old one is left first, because detach() needs the controller and id
    // that are overwritten next.
    if (current != listening_) {
      detach();
      listening_ = current;
      listener_ = listening_->addListener([this] { runtime().requestFrame(); });
    }
  }
  // The listener captures this node, and the shared controller may outlive it, so the subscription
  // has to end here.
  void willUnmount() override { detach(); }

  Size performLayout(const Constraints& c) override {
    const TextField& d = widget_.as<TextField>();
    const float width = c.hasBoundedWidth() ? c.maxWidth : 280;
    block_ = TextBlock{.text = controller().text(), .font = d.style.font(), .maxWidth = width};
    metrics_ = runtime().shaper().measure(block_);
    // The height of a space is the least text height, which keeps an empty field one line high. A
    // line of 19 gives 19 + 8 + 10 = 37 in all.
    const float lineHeight = runtime().shaper().measure(TextBlock{.text = " ", .font = d.style.font()}).size.height;
    // Layout can run many times; the flag makes it ask for focus just once, so later layouts don't
    // take focus back from another field.
    if (d.autofocus && !autofocused_) {
      autofocused_ = true;
      runtime().requestFocus(this);
    }
    return {width, std::max(metrics_.size.height, lineHeight) + kPaddingTop + kPaddingBottom};
  }

  void performPaint(PaintContext& context, Point origin) override {
    const TextField& d = widget_.as<TextField>();
    const bool focused = runtime().focused() == this;
    const Color primary = themeOf(buildContext()).primary;
    const Point text{origin.x, origin.y + kPaddingTop};
    const TextSelection sel = controller().selection();
    TextShaper& shaper = runtime().shaper();

    if (focused && !sel.collapsed()) {
      for (const LineMetrics& line : metrics_.lines) {
        const std::size_t from = std::max(sel.start(), line.start), to = std::min(sel.end(), line.end);
        if (from >= to) continue;
        const float x0 = shaper.caret(block_, from).x, x1 = shaper.caret(block_, to).x;
        context.list.fill({text.x + std::min(x0, x1), text.y + line.top, std::abs(x1 - x0), line.height},
                          primary.withAlpha(0x55));
      }
    }
    if (controller().text().empty() && !d.hint.empty()) {
      // Copying the block gives the hint the same font and wrapping width as the text.
      TextBlock hint = block_;
      hint.text = d.hint;
      context.list.add(op::Text{.origin = text, .block = std::move(hint), .colors = {Color{0x61000000}}});
    } else {
      context.list.add(op::Text{.origin = text, .block = block_, .colors = {d.style.color}});
    }
    if (focused && sel.collapsed()) {
      const Caret caret = shaper.caret(block_, sel.extent);
      // The bar is 2 wide, so starting 1 to the left centres it on the caret position.
      context.list.fill({text.x + caret.x - 1, text.y + caret.top, 2, caret.height}, primary);
    }
    // The line is drawn upwards from the bottom edge, within the bottom padding, so thickening it
    // on focus doesn't change the field's size.
    const float underline = focused ? 2 : 1;
    context.list.fill({origin.x, origin.y + size().height - underline, size().width, underline},
                      focused ? primary : Color{0x61000000});
  }

 private:
  // Turns a point in window coordinates into one relative to the text, undoing the offset
  // performPaint adds. For a field at (100, 50), the point (130, 70) becomes (30, 12).
  std::size_t indexAt(Point p) {
    const Rect r = globalRect();
    return runtime().shaper().hitIndex(block_, {p.x - r.x, p.y - r.y - kPaddingTop});
  }

  std::size_t previousStop(std::size_t at) {
    auto stops = runtime().shaper().cursorStops(controller().text());
    // lower_bound finds the first stop not before the offset, so the one preceding it is strictly
    // smaller. With stops 0, 1 and 3, offset 3 gives 1, and offset 0 stays 0. The search relies on
    // the stops being in ascending order.
    auto it = std::lower_bound(stops.begin(), stops.end(), at);
    return it == stops.begin() ? 0 : *std::prev(it);
  }
  std::size_t nextStop(std::size_t at) {
    auto stops = runtime().shaper().cursorStops(controller().text());
    // upper_bound finds the first stop strictly after the offset: with stops 0, 1 and 3, offset 1
    // gives 3. Past the last stop the answer is the end of the text.
    auto it = std::upper_bound(stops.begin(), stops.end(), at);
    return it == stops.end() ? controller().text().size() : *it;
  }
  const LineMetrics& lineOf(std::size_t at) const {
    for (const LineMetrics& line : metrics_.lines) {
      if (at <= line.end) return line;
    }
    return metrics_.lines.back();
  }

  void moveTo(std::size_t at, bool extend) {
    const TextSelection s = controller().selection();
    controller().setSelection(extend ? TextSelection{s.base, at} : TextSelection::caret(at));
  }

  void copy() {
    // An empty selection leaves the clipboard as it was.
    if (!controller().selection().collapsed()) runtime().host().setClipboardText(controller().selectedText());
  }
  void cut() {
    if (controller().selection().collapsed()) return;
    // Copying comes first, because the replacement removes the selected text and collapses the
    // selection.
    copy();
    controller().replaceSelection("");
  }
  void paste() {
    // The callback holds the controller, not this node, so an answer that comes after the field is
    // gone still has a live object to write to. It replaces whatever is selected at that moment;
    // an error or no text changes nothing.
    auto controller = widget_.as<TextField>().controller;
    runtime().host().clipboardText().subscribe(
        runtime().loop().ref(), [controller](const async::Future<std::optional<std::string>>& text) {
          if (!text.hasError() && text.get()) controller->replaceSelection(*text.get());
        });
  }
  void selectAll() { controller().setSelection({0, controller().text().size()}); }

  void showContextMenu(Point at) {
    // The weak pointer expires when this node is destroyed. It has to be tested before mounted(),
    // which would otherwise be called on a dead node.
    std::weak_ptr<int> token = token_;
    showMenu(buildContext(), at,
             {{"Cut", icons::content_cut}, {"Copy", icons::content_copy}, {"Paste", icons::content_paste},
              {"Select all", icons::select_all}})
        .subscribe(runtime().loop().ref(), [this, token](const async::Future<int>& chosen) {
          // The menu may outlive the field (the dialog closed meanwhile): act only on a live one.
          if (chosen.hasError() || token.expired() || !mounted()) return;
          // The numbers are positions in the item list above, so reordering the menu means
          // renumbering these cases.
          switch (chosen.get()) {
            case 0: cut(); break;
            case 1: copy(); break;
            case 2: paste(); break;
            case 3: selectAll(); break;
            default: break;
          }
        });
  }

  void detach() {
    if (listening_) listening_->removeListener(listener_);
    // Forgetting the controller makes a second call harmless and releases this node's share of it.
    listening_.reset();
  }

  std::shared_ptr<TextEditingController> listening_;
  int listener_ = 0;
  bool autofocused_ = false;
  TextBlock block_;
  TextMetrics metrics_;
  std::shared_ptr<int> token_ = std::make_shared<int>(0);
};

bool TextFieldNode::onKey(const KeyEvent& e) {
  if (!e.down) return false;
  const bool shift = e.has(kShift);
  const bool control = e.has(kControl);
  const TextSelection s = controller().selection();
  switch (e.key) {
    case KeyCode::Left:
      // Without Shift, an arrow first collapses a selection to its edge on that side instead of
      // stepping: with 2 to 5 selected, Left goes to 2 and Right to 5.
      if (!shift && !s.collapsed()) moveTo(s.start(), false);
      else moveTo(previousStop(s.extent), shift);
      return true;
    case KeyCode::Right:
      if (!shift && !s.collapsed()) moveTo(s.end(), false);
      else moveTo(nextStop(s.extent), shift);
      return true;
    case KeyCode::Home: moveTo(control ? 0 : lineOf(s.extent).start, shift); return true;
    case KeyCode::End: {
      if (control) {
        moveTo(controller().text().size(), shift);
        return true;
      }
      const LineMetrics& line = lineOf(s.extent);
      std::size_t end = line.end;
      // A wrapped line ends after its trailing space; the caret belongs before it.
      if (end > line.start && end < controller().text().size() && controller().text()[end - 1] == ' ') --end;
      moveTo(end, shift);
      return true;
    }
    case KeyCode::Up:
    case KeyCode::Down: {
      const Caret c = runtime().shaper().caret(block_, s.extent);
      // Aims half a caret height beyond the current line. With the caret at top 20 and height 20,
      // Up looks at y 10 and Down at y 50, the middles of the neighbouring lines if they are
      // equally high.
      const float y = e.key == KeyCode::Up ? c.top - c.height / 2 : c.top + c.height * 1.5f;
      moveTo(runtime().shaper().hitIndex(block_, {c.x, y}), shift);
      return true;
    }
    case KeyCode::Backspace:
      // With only a caret, the selection is first stretched over the previous stop, so one
      // replacement serves both cases. At offset 0 it stays empty and nothing is erased.
      if (s.collapsed()) controller().setSelection({s.extent, previousStop(s.extent)});
      controller().replaceSelection("");
      return true;
    case KeyCode::Delete:
      if (s.collapsed()) controller().setSelection({s.extent, nextStop(s.extent)});
      controller().replaceSelection("");
      return true;
    case KeyCode::A:
      if (!control) return false;
      selectAll();
      return true;
    case KeyCode::C:
      if (!control) return false;
      copy();
      return true;
    case KeyCode::X:
      if (!control) return false;
      cut();
      return true;
    case KeyCode::V:
      if (!control) return false;
      paste();
      return true;
    case KeyCode::Menu: {
      const Caret c = runtime().shaper().caret(block_, s.extent);
      const Rect r = globalRect();
      // Opens the menu just below the caret, adding the field's position and top padding because
      // the caret is relative to the text.
      showContextMenu({r.x + c.x, r.y + kPaddingTop + c.top + c.height});
      return true;
    }
    default: return false;
  }
}

}  // namespace

std::unique_ptr<Node> TextField::createNode() { return std::make_unique<TextFieldNode>(); }

}  // namespace ui

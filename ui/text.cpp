/*
 * Turns Text and Icon widgets into nodes that measure and paint through the runtime's shaper.
 * Layout builds a TextBlock from the widget and keeps it; painting hands that same block to the
 * display list, so layout has to come first. Colours are read from the widget at paint time.
 */
#include "ui/text.h"

#include "gfx/utf8.h"
#include "ui/runtime.h"

namespace ui {

std::string utf8(char32_t c) {
  std::string s;
  gfx::appendUtf8(s, c);
  return s;
}

namespace {

class TextNode : public Node {
  bool hitTestSelf() override { return true; }
  Size performLayout(const Constraints& c) override {
    const Text& t = widget_.as<Text>();
    // With softWrap off and maxLines 0 the block gets width 0 instead of the constraint; a
    // positive maxLines keeps the constraint even without softWrap.
    block_ = TextBlock{.text = t.text,
                       .font = t.style.font(t.textScale),
                       .maxWidth = t.softWrap || t.maxLines > 0 ? c.maxWidth : 0,
                       .maxLines = t.maxLines,
                       .align = t.align};
    return runtime().shaper().measure(block_).size;
  }
  void performPaint(PaintContext& context, Point origin) override {
    context.list.add(op::Text{.origin = origin, .block = block_, .colors = {widget_.as<Text>().style.color}});
  }
  TextBlock block_;
};

class IconNode : public Node {
  bool hitTestSelf() override { return true; }
  Size performLayout(const Constraints&) override {
    const Icon& i = widget_.as<Icon>();
    block_ = TextBlock{.text = utf8(i.icon.codepoint), .font = {.family = FontFamily::Icons, .size = i.size}};
    glyph_ = runtime().shaper().measure(block_).size;
    return {i.size, i.size};
  }
  void performPaint(PaintContext& context, Point origin) override {
    // Centres the measured glyph in the square: with size 24, a glyph 20 wide starts 2 to the
    // right.
    Point at{origin.x + (size().width - glyph_.width) / 2, origin.y + (size().height - glyph_.height) / 2};
    context.list.add(op::Text{.origin = at, .block = block_, .colors = {widget_.as<Icon>().color}});
  }
  TextBlock block_;
  Size glyph_;
};

}  // namespace

std::unique_ptr<Node> Text::createNode() { return std::make_unique<TextNode>(); }
std::unique_ptr<Node> Icon::createNode() { return std::make_unique<IconNode>(); }

}  // namespace ui

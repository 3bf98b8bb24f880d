/*
 * Draws a text whose colour sweep advances with the frame time. A rebuild with a new text starts
 * the animation, layout prepares the block that paint hands to the display list, and paint itself
 * notes the start, works out the progress and ends the animation when it reaches 1.
 */
#include "ui/sweep_text.h"

#include <algorithm>
#include <optional>

#include "ui/runtime.h"

namespace ui {

namespace {

class SweepNode : public Node {
 protected:
  void rebuild() override {
    const std::string& text = widget_.as<ColorSweepText>().text;
    if (!started_ || text != text_) {
      text_ = text;
      // Makes the next paint take a new start time.
      started_ = false;
      characters_ = runtime().shaper().characterCount(text_);
      runtime().startAnimation(*this);
    }
  }

  Size performLayout(const Constraints& c) override {
    const ColorSweepText& t = widget_.as<ColorSweepText>();
    block_ = TextBlock{.text = t.text, .font = t.style.font(), .maxWidth = c.maxWidth, .align = t.align};
    return runtime().shaper().measure(block_).size;
  }

  void performPaint(PaintContext& context, Point origin) override {
    const ColorSweepText& t = widget_.as<ColorSweepText>();
    if (!started_) {
      started_ = true;
      // Taken at the first paint and not in rebuild, so the sweep begins at 0 in the first frame
      // drawn.
      start_ = runtime().frameTime();
    }
    const float elapsed = std::chrono::duration<float>(runtime().frameTime() - start_).count();
    // Four characters are half done after 2 seconds. An empty text is done at once, which avoids a
    // division by zero.
    const float progress = characters_ == 0 ? 1 : std::clamp(elapsed / static_cast<float>(characters_), 0.0f, 1.0f);
    if (progress >= 1) runtime().stopAnimation(*this);
    std::vector<Color> colors = t.colors.empty() ? std::vector<Color>{t.style.color} : t.colors;
    context.list.add(op::Text{.origin = origin, .block = block_, .colors = std::move(colors), .sweep = true,
                              .progress = progress});
  }

 private:
  std::string text_;
  std::size_t characters_ = 0;
  bool started_ = false;
  Runtime::TimePoint start_;
  TextBlock block_;
};

}  // namespace

std::unique_ptr<Node> ColorSweepText::createNode() { return std::make_unique<SweepNode>(); }

}  // namespace ui

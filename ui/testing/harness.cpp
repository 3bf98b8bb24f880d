/*
 * Runs a widget tree without a window, on a clock that pump and present move forward. Input goes
 * through send, which hands the event to the view and then pumps, so the loop has run idle before
 * a test looks at the result. Finders walk the live node tree, while painted and render work from
 * the last frame presented. matchesGolden compares an image with a stored one, within a tolerance.
 */
#include "ui/testing/harness.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "ui/runtime.h"
#include "ui/sweep_text.h"
#include "ui/text.h"
#include "ui/tooltip.h"

namespace ui::testing {

Finder byText(std::string text) {
  return [text = std::move(text)](const Node& n) {
    const Widget& w = n.widget();
    // The whole text must match: "row 1" doesn't find "row 11".
    if (w.is<Text>()) return w.as<Text>().text == text;
    if (w.is<ColorSweepText>()) return w.as<ColorSweepText>().text == text;
    return false;
  };
}

Finder byTooltip(std::string message) {
  return [message = std::move(message)](const Node& n) {
    return n.widget().is<Tooltip>() && n.widget().as<Tooltip>().message == message;
  };
}

Finder byIcon(IconData icon) {
  return [icon](const Node& n) { return n.widget().is<Icon>() && n.widget().as<Icon>().icon == icon; };
}

Finder byKey(Key key) {
  return [key = std::move(key)](const Node& n) { return n.widget().key() == key; };
}

// The loop reads the time from now_ through this, so the harness must stay at its address while
// the loop lives. The view is made in the body, when the loop and the metrics are there for it to
// use, and the pump runs what starting it has queued.
Harness::Harness(Widget root, Size window, float scale, Duration presentCost)
    : now_(async::EventLoop::Clock::now()),
      presentCost_(presentCost),
      loop_(std::make_unique<async::EventLoop>([this] { return now_; })),
      metrics_{window, scale} {
  view_ = runApp(*this, std::move(root));
  pump();
}

Harness::~Harness() {
  // The view goes while the loop still exists; the loop then runs what the teardown has left in
  // it.
  view_.reset();
  loop_->runUntilIdle();
}

Runtime& Harness::runtime() const { return static_cast<Runtime&>(*view_); }

void Harness::present(const DisplayList& frame, const Damage& damage) {
  lastFrame_ = frame;
  lastDamage_ = damage;
  ++framesPresented_;
  // Presenting costs time on the test's clock, so a test can play a slow screen.
  now_ += presentCost_;
  // Pixels are drawn only for tests that called keepScreen.
  if (!keepScreen_) return;
  const int w = static_cast<int>(std::lround(metrics_.size.width * metrics_.scale));
  const int h = static_cast<int>(std::lround(metrics_.size.height * metrics_.scale));
  if (screen_.width != w || screen_.height != h) {
    screen_ = Image::blank(w, h);
  }
  // Only the damaged region is drawn over the pixels of earlier frames, as on a real screen.
  // Damage that is too small leaves old pixels behind, which a comparison with render() brings
  // out.
  const gfx::PixelRegion region = gfx::devicePixels(damage, metrics_.scale, w, h);
  harnessRasteriser().raster().draw(frame.bytes(), metrics_.scale, gfx::PixelBuffer::of(screen_), region,
                                    colors::white);
  screenPixelsDrawn_ += region.area();
}

void Harness::keepScreen() {
  keepScreen_ = true;
  // Starts from a full picture, because later frames add only their damage; the count covers what
  // is drawn after this call.
  screen_ = render();
  screenPixelsDrawn_ = 0;
}

async::Future<std::optional<std::string>> Harness::clipboardText() {
  return async::Future<std::optional<std::string>>::ready(clipboard);
}

async::Future<void> Harness::setClipboardText(std::string text) {
  clipboard = std::move(text);
  return async::Future<void>::ready();
}

bool Harness::painted(const std::string& text) const {
  // Looks at what was drawn, not at the tree: a widget that exists but wasn't painted isn't found.
  for (const DisplayOp& op : DisplayListReader::decode(lastFrame_.bytes())) {
    if (const auto* t = std::get_if<op::Text>(&op); t != nullptr && t->block.text == text) return true;
  }
  return false;
}

void Harness::pump(Duration elapsed) {
  // The clock jumps by the whole time at once, so callbacks run in this pass see its end and not
  // the moments between.
  now_ += elapsed;
  loop_->runUntilIdle();
}

bool Harness::settle(Duration limit) {
  // Goes one frame interval at a time, so that animations pass through their frames. The result is
  // false if a frame is still scheduled at the limit, as with an animation that never ends.
  for (Duration spent{}; spent < limit; spent += Runtime::kFrameInterval) {
    if (!runtime().frameScheduled()) return true;
    pump(Runtime::kFrameInterval);
  }
  return !runtime().frameScheduled();
}

void Harness::resize(Size window, float scale) {
  // Set before the event goes out, so that frames presented while it is handled already use the
  // new size.
  metrics_ = {window, scale};
  send(ResizeEvent{metrics_});
}

void Harness::close() { send(CloseEvent{}); }

std::vector<Node*> Harness::findAll(const Finder& finder) const {
  std::vector<Node*> found;
  // A std::function, because the lambda has to call itself. A node is added before its children,
  // so matches come in tree order with the outer ones first.
  std::function<void(Node&)> walk = [&](Node& n) {
    if (finder(n)) found.push_back(&n);
    n.forEachChild(walk);
  };
  if (Node* root = runtime().root()) walk(*root);
  return found;
}

Node& Harness::find(const Finder& finder) const {
  auto all = findAll(finder);
  if (all.empty()) throw std::runtime_error("harness: no widget matches");
  // Several matches are no error: the first in tree order is taken.
  return *all.front();
}

void Harness::send(const InputEvent& event) {
  view_->handle(event);
  pump();
}

void Harness::tap(const Finder& finder) { tapAt(rectOf(finder).center()); }

void Harness::tapAt(Point point, std::uint8_t button) {
  send(PointerEvent{.phase = PointerPhase::Down, .position = point, .button = button});
  send(PointerEvent{.phase = PointerPhase::Up, .position = point, .button = button});
}

void Harness::longPress(const Finder& finder) {
  // A long-press is a touch gesture: the finger leaves nothing hovered behind.
  Point at = rectOf(finder).center();
  send(PointerEvent{.phase = PointerPhase::Down, .position = at, .kind = PointerKind::Touch});
  // The 50 ms beyond the delay make sure that the press counts as long before the finger lifts.
  pump(Runtime::kLongPressDelay + std::chrono::milliseconds(50));
  send(PointerEvent{.phase = PointerPhase::Up, .position = at, .kind = PointerKind::Touch});
}

void Harness::hover(const Finder& finder) { hoverAt(rectOf(finder).center()); }

void Harness::hoverAt(Point point) { send(PointerEvent{.phase = PointerPhase::Move, .position = point}); }

void Harness::drag(const Finder& finder, Point delta, int steps) { dragFrom(rectOf(finder).center(), delta, steps); }

void Harness::dragFrom(Point start, Point delta, int steps, bool release) {
  send(PointerEvent{.phase = PointerPhase::Down, .position = start});
  Point at = start;
  for (int i = 1; i <= steps; ++i) {
    // Each point is worked out from the start, so rounding doesn't add up: 100 pixels in 4 steps
    // give 25, 50, 75 and 100. With no steps the pointer is released where it went down.
    at = {start.x + delta.x * static_cast<float>(i) / static_cast<float>(steps),
          start.y + delta.y * static_cast<float>(i) / static_cast<float>(steps)};
    pump(Runtime::kFrameInterval);
    send(PointerEvent{.phase = PointerPhase::Move, .position = at});
  }
  if (release) send(PointerEvent{.phase = PointerPhase::Up, .position = at});
}

void Harness::wheel(const Finder& finder, float dy) {
  send(PointerEvent{.phase = PointerPhase::Wheel, .position = rectOf(finder).center(), .scroll = {0, dy}});
}

// Sends text without a key event, as key() sends a key without text; a test of real typing needs
// both.
void Harness::type(const std::string& text) { send(TextInputEvent{text}); }

void Harness::key(KeyCode code, std::uint8_t modifiers) {
  send(KeyEvent{.key = code, .down = true, .modifiers = modifiers});
  send(KeyEvent{.key = code, .down = false, .modifiers = modifiers});
}

Image Harness::render() const {
  const int w = static_cast<int>(std::lround(metrics_.size.width * metrics_.scale));
  const int h = static_cast<int>(std::lround(metrics_.size.height * metrics_.scale));
  // Draws the whole last frame anew, whether or not the screen is kept.
  return harnessRasteriser().raster().drawImage(lastFrame_.bytes(), metrics_.scale, w, h, colors::white);
}

::testing::AssertionResult matchesGolden(const Image& image, const std::string& name) {
  const std::filesystem::path golden = std::filesystem::path(LIRRA_GOLDENS_DIR) / (name + ".png");
  const char* update = std::getenv("LIRRA_UPDATE_GOLDENS");
  // Only the value "1" counts. The image then becomes the golden, and the check passes without
  // comparing.
  if (update != nullptr && std::string(update) == "1") {
    harnessRasteriser().writePng(image, golden);
    return ::testing::AssertionSuccess() << "updated " << golden;
  }
  Image expected = harnessRasteriser().readPng(golden);
  const std::filesystem::path actual = std::filesystem::absolute(name + ".actual.png");
  auto fail = [&](const std::string& why) {
    harnessRasteriser().writePng(image, actual);
    return ::testing::AssertionFailure() << name << ": " << why << "; the frame is in " << actual
                                         << " (LIRRA_UPDATE_GOLDENS=1 accepts it)";
  };
  // A golden without pixels counts as missing.
  if (expected.pixels.empty()) return fail("no golden at " + golden.string());
  // Must come before the loop, which uses one index for both images.
  if (expected.width != image.width || expected.height != image.height) return fail("the size differs");
  constexpr int kChannelTolerance = 48;
  constexpr std::size_t kPixelsAllowed = 40;
  std::size_t off = 0;
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::uint32_t a = image.pixels[i], b = expected.pixels[i];
    for (int shift = 0; shift < 32; shift += 8) {
      const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
      // A channel may differ by 48: 100 against 148 passes, 149 doesn't. The break counts a pixel
      // once, however many of its channels are off.
      if (std::abs(ca - cb) > kChannelTolerance) {
        ++off;
        break;
      }
    }
  }
  // 40 such pixels still pass, 41 fail.
  if (off > kPixelsAllowed) return fail(std::to_string(off) + " pixels differ");
  return ::testing::AssertionSuccess();
}

}  // namespace ui::testing

#pragma once
// Harness: runs a widget tree headless for tests. It is the tree's Host, with a fake clock
// (time moves only when the test says), a chosen window size, a rasteriser's text shaper, an
// in-memory clipboard, and helpers that find widgets and act on them like a user: tap,
// long-press, drag, scroll, type.
//
// Frames advance explicitly: every action runs what became due and draws the frame it
// scheduled; pump(d) moves the clock on by d first. Any frame renders to an image, and the
// harness can keep a screen as the engine does: each frame drawn over the one before, only
// where its damage says.
//
// The toolkit has no raster of its own: the harness measures and draws through Rasteriser, and
// the test links the implementation (the test-support library's, on the engine's raster of the
// platform and the bundle's fonts, so that widget tests see the glyphs the program shows).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/raster.h"
#include "ui/component.h"
#include "ui/host.h"
#include "ui/text.h"

namespace ui {
class Runtime;
}

namespace ui::testing {

// An owned pixel buffer of device pixels, tightly packed: premultiplied 0xAARRGGBB, row by row.
using Image = gfx::Image;

// What the harness measures and draws with. Used on one thread at a time.
class Rasteriser {
 public:
  virtual ~Rasteriser() = default;
  // The engine's raster of the platform; its shaper measures exactly what it draws.
  virtual gfx::Raster& raster() = 0;
  TextShaper& shaper() { return raster().shaper(); }
  // PNG files for goldens: writePng throws std::runtime_error when it cannot write; readPng
  // answers an empty image when the file is missing or not a PNG.
  virtual void writePng(const Image& image, const std::filesystem::path& path) = 0;
  virtual Image readPng(const std::filesystem::path& path) = 0;
};

// The rasteriser every harness in the process shares (fonts load once). Defined by the library
// that supplies it, not by the toolkit.
Rasteriser& harnessRasteriser();

// Picks nodes of the current tree.
using Finder = std::function<bool(const Node&)>;
Finder byText(std::string text);       // a Text, a ColorSweepText or a text field showing it
Finder byTooltip(std::string message);  // a Tooltip (its area is its child's)
Finder byIcon(IconData icon);
Finder byKey(Key key);
template <class W>
Finder byType() {
  return [](const Node& n) { return n.widget().template is<W>(); };
}

class Harness : public Host {
 public:
  using Duration = async::EventLoop::Duration;

  // `presentCost` as setPresentCost, from the first frame on.
  explicit Harness(Widget root, Size window = {800, 600}, float scale = 1, Duration presentCost = {});
  ~Harness() override;

  // Host.
  async::EventLoop& loop() override { return *loop_; }
  WindowMetrics windowMetrics() const override { return metrics_; }
  void present(const DisplayList& frame, const Damage& damage) override;
  Duration frameInterval() const override { return frameInterval_; }
  TextShaper& textShaper() override { return harnessRasteriser().shaper(); }
  async::Future<std::optional<std::string>> clipboardText() override;
  async::Future<void> setClipboardText(std::string text) override;
  void setWindowTitle(std::string_view title) override { title_ = title; }

  // Time and frames.
  void pump(Duration elapsed = Duration::zero());
  // Pumps frame by frame (16.7 ms each) until no frame is scheduled; false when still
  // animating after `limit`.
  bool settle(Duration limit = std::chrono::seconds(10));
  async::EventLoop::TimePoint now() const { return now_; }
  std::size_t framesPresented() const { return framesPresented_; }
  const DisplayList& lastFrame() const { return lastFrame_; }
  const Damage& lastDamage() const { return lastDamage_; }
  // Whether the last frame drew this exact text (tooltips and other painted-only labels).
  bool painted(const std::string& text) const;
  Runtime& runtime() const;

  // Zero unless set: every frame is drawn as soon as it is due, so that each action shows its
  // result without moving the clock. A display's interval paces frames as a window's are.
  void setFrameInterval(Duration interval) { frameInterval_ = interval; }
  // Zero unless set: how far each present() moves the clock, as a slow raster takes time.
  void setPresentCost(Duration cost) { presentCost_ = cost; }

  void resize(Size window, float scale = 1);
  void close();

  // Finding. `find` fails the test (throws) when nothing matches.
  std::vector<Node*> findAll(const Finder& finder) const;
  Node& find(const Finder& finder) const;
  bool exists(const Finder& finder) const { return !findAll(finder).empty(); }
  Rect rectOf(const Finder& finder) const { return find(finder).globalRect(); }

  // Acting; each runs the resulting work and frame.
  void tap(const Finder& finder);
  void tapAt(Point point, std::uint8_t button = 1);
  // With a finger (touch), as long-presses are made.
  void longPress(const Finder& finder);
  void hover(const Finder& finder);
  void hoverAt(Point point);
  // Presses at the finder's centre, moves by `delta` in `steps` moves a frame apart, releases.
  void drag(const Finder& finder, Point delta, int steps = 10);
  void dragFrom(Point start, Point delta, int steps = 10, bool release = true);
  void wheel(const Finder& finder, float dy);
  void type(const std::string& text);
  void key(KeyCode key, std::uint8_t modifiers = 0);
  void send(const InputEvent& event);

  // What the toolkit asked of its host.
  std::optional<std::string> clipboard;
  const std::string& title() const { return title_; }

  // The last frame rasterised at the window's scale on a white background.
  Image render() const;

  // From now on the harness keeps a screen as the engine does: it starts as render(), and each
  // frame presented is drawn over it on white only inside its damage.
  void keepScreen();
  const Image& screen() const { return screen_; }
  // Device pixels drawn into the screen since keepScreen().
  std::int64_t screenPixelsDrawn() const { return screenPixelsDrawn_; }

 private:
  async::EventLoop::TimePoint now_;
  Duration presentCost_{};
  std::unique_ptr<async::EventLoop> loop_;
  WindowMetrics metrics_;
  DisplayList lastFrame_;
  Damage lastDamage_;
  bool keepScreen_ = false;
  Image screen_;
  std::int64_t screenPixelsDrawn_ = 0;
  std::size_t framesPresented_ = 0;
  Duration frameInterval_{};
  std::string title_;
  std::unique_ptr<View> view_;
};

// Compares an image with ui/goldens/<name>.png: equal sizes, and no pixel channel off by more
// than a small tolerance on more than a few pixels (font rasterisation may differ slightly
// between library versions). With LIRRA_UPDATE_GOLDENS=1 in the environment the image is
// written as the new golden instead. On a mismatch the actual image is written beside the
// test binary as <name>.actual.png, and the message says where.
::testing::AssertionResult matchesGolden(const Image& image, const std::string& name);

}  // namespace ui::testing

// The frame path of a view, without a window: frames drawn on the UI thread over the one before,
// only where they changed, and what changed carried through the mailbox to the platform
// thread's screen.

#include "plume/core/frame_canvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace plume {
namespace {

using gfx::Damage;
using gfx::PixelRect;
using gfx::PixelRegion;

// Fills the region it is given with the colour its "display list" holds (four bytes, ARGB), and
// remembers every region; a list of one byte makes it fail as a lost device would.
class FillRaster final : public gfx::Raster {
 public:
  gfx::TextShaper& shaper() override { throw std::logic_error("no shaping here"); }
  void reloadFonts() override {}
  void draw(std::span<const std::uint8_t> list, float, const gfx::PixelBuffer& target, const PixelRegion& region,
            gfx::Color) override {
    drawn.push_back(region);
    if (list.size() != 4) throw std::runtime_error("device lost");
    std::uint32_t argb = 0;
    std::memcpy(&argb, list.data(), 4);
    for (const PixelRect& r : region.rects()) {
      for (int y = r.y; y < r.bottom(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(target.data + static_cast<std::size_t>(y) * target.stride);
        for (int x = r.x; x < r.right(); ++x) row[x] = argb;
      }
    }
  }
  std::vector<PixelRegion> drawn;
};

std::vector<std::uint8_t> colour(std::uint32_t argb) {
  std::vector<std::uint8_t> bytes(4);
  std::memcpy(bytes.data(), &argb, 4);
  return bytes;
}

Damage damageOf(std::vector<gfx::Rect> rects) { return Damage{false, std::move(rects)}; }

struct FramePath {
  FillRaster raster;
  FrameMailbox mailbox;
  FrameCanvas canvas{mailbox};
  gfx::Image screen;

  bool draw(std::uint32_t argb, const Damage& damage, int width = 40, int height = 30, float scale = 1) {
    return canvas.draw(raster, colour(argb), damage, width, height, scale, gfx::colors::white);
  }
};

constexpr std::uint32_t kBlue = 0xFF0000FF, kRed = 0xFFFF0000, kGreen = 0xFF00FF00;

TEST(FrameCanvasTest, AFrameIsDrawnAndShownOnlyWhereItChanged) {
  FramePath path;
  EXPECT_TRUE(path.draw(kBlue, damageOf({{1, 1, 2, 2}}))) << "the first frame wakes the platform thread";
  EXPECT_EQ(path.raster.drawn.back().rects(), (std::vector<PixelRect>{{0, 0, 40, 30}})) << "and is whole";
  EXPECT_EQ(path.mailbox.take(path.screen).rects(), (std::vector<PixelRect>{{0, 0, 40, 30}}));
  EXPECT_EQ(path.screen.at(39, 29), kBlue);

  EXPECT_TRUE(path.draw(kRed, damageOf({{10, 10, 5, 5}})));
  EXPECT_EQ(path.raster.drawn.back().rects(), (std::vector<PixelRect>{{10, 10, 5, 5}}));
  EXPECT_EQ(path.mailbox.take(path.screen).rects(), (std::vector<PixelRect>{{10, 10, 5, 5}}));
  EXPECT_EQ(path.screen.at(10, 10), kRed);
  EXPECT_EQ(path.screen.at(14, 14), kRed);
  EXPECT_EQ(path.screen.at(15, 15), kBlue);
  EXPECT_EQ(path.screen.at(0, 0), kBlue);
}

// Buffers made ready before the first frame show nothing of their own: the first frame is drawn
// and shown whole, at the reserved size or at another one.
TEST(FrameCanvasTest, ReservedBuffersShowNothingBeforeTheFirstFrame) {
  for (const int width : {40, 41}) {
    SCOPED_TRACE(width);
    FramePath path;
    path.canvas.reserve(40, 30);
    EXPECT_TRUE(path.mailbox.take(path.screen).empty());
    EXPECT_TRUE(path.mailbox.take(true, [](const gfx::Image&, const PixelRegion&) { ADD_FAILURE() << "shown"; }).empty());
    EXPECT_TRUE(path.draw(kBlue, damageOf({{1, 1, 2, 2}}), width));
    EXPECT_EQ(path.raster.drawn.back().rects(), (std::vector<PixelRect>{{0, 0, width, 30}}));
    EXPECT_EQ(path.mailbox.take(path.screen).rects(), (std::vector<PixelRect>{{0, 0, width, 30}}));
    EXPECT_EQ(path.screen.pixels, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * 30, kBlue));
    path.draw(kRed, damageOf({{10, 10, 5, 5}}), width);
    EXPECT_EQ(path.mailbox.take(path.screen).rects(), (std::vector<PixelRect>{{10, 10, 5, 5}}));
    EXPECT_EQ(path.screen.at(12, 12), kRed);
    EXPECT_EQ(path.screen.at(0, 0), kBlue);
  }
}

TEST(FrameCanvasTest, AnUnchangedFrameDrawsAndShowsNothing) {
  FramePath path;
  path.draw(kBlue, Damage::everything());
  path.mailbox.take(path.screen);
  const std::size_t draws = path.raster.drawn.size();
  EXPECT_FALSE(path.draw(kRed, Damage::nothing()));
  EXPECT_EQ(path.raster.drawn.size(), draws) << "nothing drawn";
  EXPECT_TRUE(path.mailbox.take(path.screen).empty()) << "nothing to show";
  EXPECT_EQ(path.screen.at(0, 0), kBlue);
}

// Whatever the damage says, a frame is whole where the pixels before it do not fit or cannot be
// trusted.
TEST(FrameCanvasTest, WholeFramesAtANewSizeOrScaleAndAfterAFailedDraw) {
  struct Case {
    const char* what;
    int width;
    int height;
    float scale;
    bool failBefore;
  };
  const Case cases[] = {
      {"a new size", 41, 30, 1, false},
      {"a new scale", 40, 30, 1.5f, false},
      {"after a failed draw", 40, 30, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FramePath path;
    path.draw(kBlue, Damage::everything());
    path.mailbox.take(path.screen);
    if (c.failBefore) {
      EXPECT_THROW(path.canvas.draw(path.raster, std::vector<std::uint8_t>{1}, damageOf({{1, 1, 1, 1}}), 40, 30, 1,
                                    gfx::colors::white),
                   std::runtime_error);
      EXPECT_TRUE(path.mailbox.take(path.screen).empty()) << "a failed frame is not shown";
    }
    path.draw(kRed, damageOf({{1, 1, 1, 1}}), c.width, c.height, c.scale);
    EXPECT_EQ(path.raster.drawn.back().rects(), (std::vector<PixelRect>{{0, 0, c.width, c.height}}));
    EXPECT_EQ(path.mailbox.take(path.screen).rects(), (std::vector<PixelRect>{{0, 0, c.width, c.height}}));
    EXPECT_EQ(path.screen.width, c.width);
    EXPECT_EQ(path.screen.at(c.width - 1, 29), kRed);
  }
}

// Frames that come faster than the platform thread shows them: the newest pixels, and all the
// places any of them changed, arrive with one wake.
TEST(FrameCanvasTest, FramesNotYetShownAddTheirChanges) {
  FramePath path;
  path.draw(kBlue, Damage::everything());
  path.mailbox.take(path.screen);
  EXPECT_TRUE(path.draw(kRed, damageOf({{0, 0, 4, 4}})));
  EXPECT_FALSE(path.draw(kGreen, damageOf({{30, 20, 4, 4}}))) << "the platform thread is woken already";
  EXPECT_FALSE(path.draw(kGreen, damageOf({{2, 2, 4, 4}})));
  const PixelRegion shown = path.mailbox.take(path.screen);
  for (const PixelRect& changed : {PixelRect{0, 0, 4, 4}, PixelRect{30, 20, 4, 4}, PixelRect{2, 2, 4, 4}}) {
    bool covered = false;
    for (const PixelRect& r : shown.rects()) covered = covered || r.contains(changed);
    EXPECT_TRUE(covered) << changed.x << "," << changed.y;
  }
  EXPECT_EQ(path.screen.at(0, 0), kRed);
  EXPECT_EQ(path.screen.at(3, 3), kGreen);
  EXPECT_EQ(path.screen.at(5, 5), kGreen);
  EXPECT_EQ(path.screen.at(33, 23), kGreen);
  EXPECT_EQ(path.screen.at(20, 10), kBlue);
  EXPECT_TRUE(path.mailbox.take(path.screen).empty());

  // A screen of the platform thread's that is new (or of another size) gets the whole frame.
  gfx::Image fresh;
  EXPECT_EQ(path.mailbox.take(fresh).rects(), (std::vector<PixelRect>{{0, 0, 40, 30}}));
  EXPECT_EQ(fresh.pixels, path.screen.pixels);

  // A window that keeps its pixels itself is handed the frame and what changed, once; or all of
  // it when it asks (its surface is new).
  auto showTaken = [&](bool whole) {
    std::vector<PixelRect> rects;
    path.mailbox.take(whole, [&](const gfx::Image& frame, const PixelRegion& changed) {
      EXPECT_EQ(frame.at(5, 5), kRed);
      rects = changed.rects();
    });
    return rects;
  };
  path.draw(kRed, damageOf({{5, 5, 2, 2}}));
  EXPECT_EQ(showTaken(false), (std::vector<PixelRect>{{5, 5, 2, 2}}));
  EXPECT_TRUE(showTaken(false).empty());
  EXPECT_EQ(showTaken(true), (std::vector<PixelRect>{{0, 0, 40, 30}}));
}

}  // namespace
}  // namespace plume

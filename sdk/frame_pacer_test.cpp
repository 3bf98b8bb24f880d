#include "sdk/frame_pacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace sdk {
namespace {

using namespace std::chrono_literals;

// A frame told apart from the others by the width of its one rectangle.
ui::DisplayList frameNumber(int n) {
  ui::DisplayList list;
  list.fill({0, 0, static_cast<float>(n), 1}, ui::Color{});
  return list;
}

struct Fixture {
  async::EventLoop::TimePoint now{};
  async::EventLoop loop{[this] { return now; }};
  std::vector<std::vector<std::uint8_t>> shown;
  FramePacer pacer{loop, 16ms, [this](const ui::DisplayList& f) { shown.emplace_back(f.bytes().begin(), f.bytes().end()); }};

  std::vector<std::uint8_t> bytesOf(int n) {
    const auto list = frameNumber(n);
    return {list.bytes().begin(), list.bytes().end()};
  }
  void advance(async::EventLoop::Duration d) {
    now += d;
    loop.runUntilIdle();
  }
};

TEST(FramePacer, AFrameAfterAQuietSpellGoesOutAtOnce) {
  Fixture f;
  f.pacer.submit(frameNumber(1));
  ASSERT_EQ(f.shown.size(), 1u);
  f.advance(40ms);
  f.pacer.submit(frameNumber(2));
  ASSERT_EQ(f.shown.size(), 2u);
  EXPECT_EQ(f.shown.back(), f.bytesOf(2));
}

// A burst within one interval shows its first frame at once and only its newest at the end of
// the interval; nothing is shown in between, and nothing is lost at the end.
TEST(FramePacer, ABurstIsShownOncePerIntervalNewestLast) {
  Fixture f;
  for (int n = 1; n <= 50; ++n) {
    f.pacer.submit(frameNumber(n));
    f.advance(1ms);
  }
  // 50 ms of frames every millisecond: the first, then one per 16 ms interval.
  EXPECT_LE(f.shown.size(), 5u);
  EXPECT_GE(f.shown.size(), 3u);
  EXPECT_EQ(f.shown.front(), f.bytesOf(1));
  f.advance(16ms);
  EXPECT_EQ(f.shown.back(), f.bytesOf(50));
  const std::size_t settled = f.shown.size();
  f.advance(100ms);
  EXPECT_EQ(f.shown.size(), settled);
}

TEST(FramePacer, AFrameKeptForLaterIsDroppedWithThePacer) {
  int shown = 0;
  async::EventLoop::TimePoint now{};
  async::EventLoop loop([&now] { return now; });
  {
    FramePacer pacer(loop, 16ms, [&shown](const ui::DisplayList&) { ++shown; });
    pacer.submit(frameNumber(1));
    pacer.submit(frameNumber(2));
  }
  now += 1s;
  loop.runUntilIdle();
  EXPECT_EQ(shown, 1);
}

}  // namespace
}  // namespace sdk

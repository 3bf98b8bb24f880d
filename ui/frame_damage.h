#pragma once
// FrameDamage: where a frame's drawing differs from the frame before it, so that the engine
// draws and shows only there.
//
// The two display lists are compared operation by operation. An operation counts as unchanged
// when the same bytes are drawn under the same transform and clips, and the unchanged ones keep
// their order; every other operation, of either list, adds the pixels it may touch (its painted
// area under its transform, cut to its clips, grown to whole device pixels). A pixel outside all
// of those is composed of the same operations in the same order over the same background, so it
// is the same pixel: the region is right by construction, whichever node changed and however.
// (Nodes marking themselves changed would be cheaper to collect, but one forgotten mark leaves
// stale pixels on screen; the lists cannot forget.)
//
// The unchanged operations are found as the common beginning and end of the two lists, and in
// between by a greedy in-order match on the operations' hashes: not always the longest match,
// which only ever makes the region bigger, never wrong.

#include <cstdint>
#include <optional>
#include <vector>

#include "ui/drawing.h"
#include "ui/input_event.h"

namespace ui {

class FrameDamage {
 public:
  // A change that covers this share of the window or more is drawn as a whole frame: past it a
  // region saves little, and a whole frame is the one every backend draws fastest.
  static constexpr double kWholeShare = 0.5;

  // The damage of `list`, drawn at `metrics`, against the list given to the call before: the
  // whole window the first time, after reset(), at new metrics, for a malformed list, and when
  // the change is most of the window; nothing when the lists draw the same. `shaper` measures
  // the texts whose place is needed.
  Damage next(const DisplayList& list, const WindowMetrics& metrics, TextShaper& shaper);

  // The next frame is whole (the window's pixels are not the last frame's any more).
  void reset() { previous_.reset(); }

 private:
  struct Op {
    std::uint64_t hash = 0;  // of the bytes and the state
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    std::uint32_t state = 0;
  };
  // The transform and clips an operation is drawn under.
  struct State {
    std::uint64_t hash = 0;
    // The bytes of the Transform and Clip operations in effect, in order: equal bytes, equal
    // state.
    std::uint32_t chainOffset = 0;
    std::uint32_t chainLength = 0;
    // List coordinates to window coordinates.
    op::Transform transform;
    // The clips' bounds in window coordinates.
    float left = -kInfinity, top = -kInfinity, right = kInfinity, bottom = kInfinity;
  };
  struct Frame {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> chains;
    std::vector<State> states;
    std::vector<Op> ops;
    WindowMetrics metrics;
  };

  // Throws gfx::DecodeError on a malformed list, or one that restores more than it saved.
  static Frame record(const DisplayList& list, const WindowMetrics& metrics);
  static bool same(const Frame& a, const Op& x, const Frame& b, const Op& y);
  // The device pixels `op` may touch, within the window.
  static gfx::PixelRect area(const Frame& frame, const Op& op, TextShaper& shaper);

  std::optional<Frame> previous_;
};

}  // namespace ui

/*
 * Keeps a flat copy of the last display list and compares each new one with it. next() takes the
 * stored frame out, has record() split the new list into operations tied to their transform and
 * clip state, pairs operations of both frames with same(), and hands the unpaired ones to area(),
 * whose pixel rectangles gather in one region. What record() returns is stored even when the
 * answer is a whole window, since the following call compares with it.
 */
#include "ui/frame_damage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <unordered_map>

namespace ui {

namespace {

// FNV-1a, 64 bits: a few bytes a nanosecond, and a hash match is always checked byte for byte.
std::uint64_t hashBytes(const std::uint8_t* data, std::size_t size, std::uint64_t h = 0xcbf29ce484222325ull) {
  // Passing an earlier result as h continues that hash, so the outcome equals hashing both pieces
  // joined. record() relies on this to fold a state's hash into each operation's.
  for (std::size_t i = 0; i < size; ++i) {
    h ^= data[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

int deviceExtent(float logical, float scale) { return static_cast<int>(std::ceil(logical * scale)); }

}  // namespace

FrameDamage::Frame FrameDamage::record(const DisplayList& list, const WindowMetrics& metrics) {
  Frame frame;
  const auto bytes = list.bytes();
  frame.bytes.assign(bytes.begin(), bytes.end());
  frame.metrics = metrics;
  frame.states.push_back(State{.hash = hashBytes(nullptr, 0)});
  std::vector<std::uint32_t> saved;
  std::uint32_t current = 0;
  gfx::DisplayListReader reader(frame.bytes);
  while (!reader.atEnd()) {
    const auto begin = static_cast<std::uint32_t>(reader.position());
    const DisplayOp op = reader.next();
    const auto end = static_cast<std::uint32_t>(reader.position());
    const std::uint8_t* opBytes = frame.bytes.data() + begin;
    // Save and Restore only move the current index and enter no hash, so an added pair around
    // unchanged drawing is no difference.
    if (std::holds_alternative<op::Save>(op)) {
      saved.push_back(current);
    } else if (std::holds_alternative<op::Restore>(op)) {
      // The rasters draw nothing after such a restore; such a list is a fault, drawn whole.
      if (saved.empty()) throw gfx::DecodeError("display list: a restore without its save");
      current = saved.back();
      saved.pop_back();
    } else if (std::holds_alternative<op::Transform>(op) || std::holds_alternative<op::Clip>(op)) {
      // States are not edited once pushed, because operations and saved entries refer to them by
      // index; each transform or clip extends a copy.
      State next = frame.states[current];
      next.hash = hashBytes(opBytes, end - begin, next.hash);
      const auto chainOffset = static_cast<std::uint32_t>(frame.chains.size());
      // Each state has its full chain in one run, so same() needs a single memcmp. With 24 bytes
      // inherited and 20 added, 44 are appended. The resize may move the buffer, so both pointers
      // are taken after it.
      frame.chains.resize(chainOffset + next.chainLength + (end - begin));
      std::memcpy(frame.chains.data() + chainOffset, frame.chains.data() + next.chainOffset, next.chainLength);
      std::memcpy(frame.chains.data() + chainOffset + next.chainLength, opBytes, end - begin);
      next.chainOffset = chainOffset;
      next.chainLength += end - begin;
      if (const auto* t = std::get_if<op::Transform>(&op)) {
        const op::Transform& m = frame.states[current].transform;
        // The new transform applies first, the inherited one after it: under a scale of 2 with
        // offset 10, an inner offset of 5 lands at 2 * 5 + 10 = 20.
        next.transform = op::Transform{.xx = m.xx * t->xx + m.xy * t->yx,
                                       .yx = m.yx * t->xx + m.yy * t->yx,
                                       .xy = m.xx * t->xy + m.xy * t->yy,
                                       .yy = m.yx * t->xy + m.yy * t->yy,
                                       .x0 = m.xx * t->x0 + m.xy * t->y0 + m.x0,
                                       .y0 = m.yx * t->x0 + m.yy * t->y0 + m.y0};
      } else {
        const Rect b = gfx::transformedBounds(next.transform, std::get<op::Clip>(op).rect);
        // Clips only narrow the bounds. A NaN edge fails the comparison and leaves the old limit,
        // which errs towards a larger area.
        next.left = std::max(next.left, b.x), next.top = std::max(next.top, b.y);
        next.right = std::min(next.right, b.right()), next.bottom = std::min(next.bottom, b.bottom());
      }
      frame.states.push_back(next);
      current = static_cast<std::uint32_t>(frame.states.size() - 1);
    } else {
      frame.ops.push_back(Op{.hash = hashBytes(opBytes, end - begin, frame.states[current].hash),
                             .offset = begin,
                             .length = end - begin,
                             .state = current});
    }
  }
  return frame;
}

bool FrameDamage::same(const Frame& a, const Op& x, const Frame& b, const Op& y) {
  if (x.hash != y.hash || x.length != y.length) return false;
  // memcmp's pointers must not be null even for no bytes, and an empty vector's data() may be.
  if (x.length != 0 && std::memcmp(a.bytes.data() + x.offset, b.bytes.data() + y.offset, x.length) != 0) return false;
  const State& s = a.states[x.state];
  const State& t = b.states[y.state];
  return s.chainLength == t.chainLength &&
         (s.chainLength == 0 ||
          std::memcmp(a.chains.data() + s.chainOffset, b.chains.data() + t.chainOffset, s.chainLength) == 0);
}

gfx::PixelRect FrameDamage::area(const Frame& frame, const Op& op, TextShaper& shaper) {
  const float scale = frame.metrics.scale;
  const gfx::PixelRect window{0, 0, deviceExtent(frame.metrics.size.width, scale),
                              deviceExtent(frame.metrics.size.height, scale)};
  gfx::DisplayListReader reader(std::span(frame.bytes).subspan(op.offset, op.length));
  const DisplayOp drawn = reader.next();
  const auto* text = std::get_if<op::Text>(&drawn);
  const Rect r = gfx::paintedArea(drawn, text != nullptr ? shaper.measure(text->block).ink : Rect{});
  // Written as a negation so that a NaN size also counts as painting nothing.
  if (!(r.width > 0) || !(r.height > 0)) return {};
  const State& s = frame.states[op.state];
  const Rect b = gfx::transformedBounds(s.transform, r);
  const float left = std::max(b.x, s.left), top = std::max(b.y, s.top);
  const float right = std::min(b.right(), s.right), bottom = std::min(b.bottom(), s.bottom);
  // NaN can come from infinity times zero; the place is then unknown, so the whole window is
  // taken.
  if (std::isnan(left) || std::isnan(top) || std::isnan(right) || std::isnan(bottom)) return window;
  if (!(right > left) || !(bottom > top)) return {};
  // One device pixel more on every side: a raster's antialiasing may blend into the pixel beyond
  // an edge that lies on a pixel boundary.
  auto device = [scale](float v, auto round) {
    return std::clamp(static_cast<double>(round(static_cast<double>(v) * scale)), -1e9, 1e9);
  };
  // At scale 1.5 a left edge of 10.1 is 15.15, floored to 15 and widened to 14; a right edge of
  // 15.1 is 22.65, raised to 23 and widened to 24.
  const double x0 = device(left, [](double v) { return std::floor(v); }) - 1;
  const double y0 = device(top, [](double v) { return std::floor(v); }) - 1;
  const double x1 = device(right, [](double v) { return std::ceil(v); }) + 1;
  const double y1 = device(bottom, [](double v) { return std::ceil(v); }) + 1;
  auto clampTo = [](double v, int hi) { return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(hi))); };
  const int px = clampTo(x0, window.width), py = clampTo(y0, window.height);
  return gfx::PixelRect{px, py, clampTo(x1, window.width) - px, clampTo(y1, window.height) - py};
}

Damage FrameDamage::next(const DisplayList& list, const WindowMetrics& metrics, TextShaper& shaper) {
  std::optional<Frame> previous = std::move(previous_);
  // A moved-from optional still holds a value, so it is emptied by hand. If record() throws,
  // nothing stays stored and the frame after the malformed one is whole too.
  previous_.reset();
  try {
    previous_ = record(list, metrics);
  } catch (const gfx::DecodeError&) {
    return Damage::everything();
  }
  if (!previous || previous->metrics != metrics) return Damage::everything();
  const Frame& now = *previous_;
  const Frame& before = *previous;
  const std::size_t n = before.ops.size(), m = now.ops.size();
  std::size_t head = 0;
  while (head < n && head < m && same(before, before.ops[head], now, now.ops[head])) ++head;
  std::size_t tail = 0;
  // The limits stop an operation from counting in both runs: from A B to A B B the head takes two,
  // so the tail stays 0 and one B is left as new.
  while (tail < n - head && tail < m - head &&
         same(before, before.ops[n - 1 - tail], now, now.ops[m - 1 - tail])) {
    ++tail;
  }

  // In between, each operation of the new list takes the first operation of the old one with
  // the same bytes and state after the last one taken.
  std::vector<bool> oldKept(n - head - tail, false);
  std::vector<bool> newKept(m - head - tail, false);
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> oldByHash;
  for (std::size_t i = head; i < n - tail; ++i) oldByHash[before.ops[i].hash].push_back(i);
  std::unordered_map<std::uint64_t, std::size_t> cursor;
  std::size_t nextOld = head;
  for (std::size_t j = head; j < m - tail; ++j) {
    auto found = oldByHash.find(now.ops[j].hash);
    if (found == oldByHash.end()) continue;
    const std::vector<std::size_t>& candidates = found->second;
    std::size_t& c = cursor[now.ops[j].hash];
    // Old A B C against new C A: C takes the old C and nextOld moves past it, so the old A lies
    // behind and A counts as changed in both frames. Cursors only move forward, so each old
    // candidate is examined at most once.
    while (c < candidates.size() && (candidates[c] < nextOld || !same(before, before.ops[candidates[c]], now, now.ops[j]))) {
      ++c;
    }
    if (c == candidates.size()) continue;
    oldKept[candidates[c] - head] = true;
    newKept[j - head] = true;
    nextOld = candidates[c] + 1;
    ++c;
  }

  const double windowArea = static_cast<double>(deviceExtent(metrics.size.width, metrics.scale)) *
                            deviceExtent(metrics.size.height, metrics.scale);
  gfx::PixelRegion region;
  try {
    // Returns true once the region reaches the share, 60000 pixels of a 400 by 300 window at scale
    // 1, and the remaining texts go unmeasured. A window of zero area has a threshold of 0, so any
    // change is whole.
    auto add = [&](const Frame& frame, const Op& op) {
      region.add(area(frame, op, shaper));
      return static_cast<double>(region.area()) >= kWholeShare * windowArea;
    };
    // Vanished operations count where they stood in the old frame, since what lay beneath them
    // must show again.
    for (std::size_t i = 0; i < oldKept.size(); ++i) {
      if (!oldKept[i] && add(before, before.ops[head + i])) return Damage::everything();
    }
    for (std::size_t j = 0; j < newKept.size(); ++j) {
      if (!newKept[j] && add(now, now.ops[head + j])) return Damage::everything();
    }
  } catch (const std::exception&) {
    // A text that cannot be measured cannot be placed: all of it is drawn.
    return Damage::everything();
  }
  Damage damage = Damage::nothing();
  const float s = metrics.scale;
  for (const gfx::PixelRect& r : region.rects()) {
    damage.rects.push_back(Rect{static_cast<float>(r.x) / s, static_cast<float>(r.y) / s,
                                static_cast<float>(r.width) / s, static_cast<float>(r.height) / s});
  }
  return damage;
}

}  // namespace ui

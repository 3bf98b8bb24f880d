/*
 * Draws display lists with Direct2D into a DIB section and copies the rows into the caller's
 * buffer. Raster::draw() has Impl bind a render target of the frame's size, lets a Painter visit
 * the decoded operations one by one, then ends the draw and copies. The Painter keeps a stack of
 * frames for transforms and open clips, and a stack of offscreen layers for clips that are rounded
 * or turned; drawing goes to the topmost layer. A failed EndDraw discards the target, and the next
 * draw makes a new one.
 */
#include "plume/windows/d2d_raster.h"

#include <windows.h>
#include <d2d1.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <variant>

#include "gfx/display_list.h"
#include "plume/windows/dwrite_shaper.h"

namespace plume::windows {

namespace {

std::runtime_error failure(const char* what, HRESULT hr) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "Direct2D: %s failed (0x%08lX)", what, static_cast<unsigned long>(hr));
  return std::runtime_error(buffer);
}

void check(HRESULT hr, const char* what) {
  if (FAILED(hr)) throw failure(what, hr);
}

D2D1_COLOR_F colorOf(gfx::Color c) {
  return D2D1::ColorF(c.red() / 255.0f, c.green() / 255.0f, c.blue() / 255.0f, c.alpha() / 255.0f);
}

D2D1_RECT_F rectOf(const gfx::Rect& r) { return D2D1::RectF(r.x, r.y, r.right(), r.bottom()); }

// The same area with sides that are not negative: x 30 with width -10 becomes x 20 with width 10.
gfx::Rect normalized(gfx::Rect r) {
  if (r.width < 0) r.x += r.width, r.width = -r.width;
  if (r.height < 0) r.y += r.height, r.height = -r.height;
  return r;
}

// At most half the shorter side, so a 40 x 10 rectangle turns a radius of 8 into 5. Expects a
// normalized rectangle: a negative side would put the upper limit of the clamp below the lower
// one.
float cornerRadius(float radius, const gfx::Rect& r) {
  return std::clamp(radius, 0.0f, std::min(r.width, r.height) / 2);
}

constexpr D2D1_PIXEL_FORMAT kPixelFormat{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};

// Texels of a sweep's ramp: finer than any colour step a gradient of 8-bit channels can show.
constexpr UINT32 kRampTexels = 256;

// The colours along a linear gradient, premultiplied. Between stops the straight
// (unpremultiplied) channels interpolate, as in the Linux raster; before the first stop and after
// the last the gradient is padded.
class GradientColours {
 public:
  // Needs at least one stop, since at() falls back on the last. The sort is stable so that stops
  // sharing an offset keep their order, which is what makes a hard colour step come out the right
  // way round.
  explicit GradientColours(std::vector<gfx::GradientStop> stops) : stops_(std::move(stops)) {
    for (auto& s : stops_) s.offset = std::clamp(s.offset, 0.0f, 1.0f);
    std::stable_sort(stops_.begin(), stops_.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
  }

  std::uint32_t at(float t) const {
    auto next = std::find_if(stops_.begin(), stops_.end(), [t](const auto& s) { return s.offset >= t; });
    // `b` is the first stop at or after t and `a` the one before it. Ahead of the first stop or
    // past the last both are the same stop, the span is zero and its colour comes out unchanged.
    // With two stops at 0.5, t = 0.5 gives the first one's colour, and anything just above it
    // starts from the second.
    gfx::GradientStop a = next == stops_.end() ? stops_.back() : *next;
    gfx::GradientStop b = a;
    if (next != stops_.begin() && next != stops_.end()) a = *std::prev(next);
    const float span = b.offset - a.offset;
    const float f = span > 0 ? (t - a.offset) / span : 1.0f;
    auto mix = [f](std::uint8_t x, std::uint8_t y) { return x + (y - x) * f; };
    const float alpha = mix(a.color.alpha(), b.color.alpha());
    auto premultiplied = [alpha](float channel) {
      return static_cast<std::uint32_t>(std::lround(channel * alpha / 255.0f));
    };
    // Multiplying by alpha comes after the mix, because the stops are interpolated
    // unpremultiplied. Full red at alpha 128 gives 0x80800000.
    return static_cast<std::uint32_t>(std::lround(alpha)) << 24 | premultiplied(mix(a.color.red(), b.color.red())) << 16 |
           premultiplied(mix(a.color.green(), b.color.green())) << 8 | premultiplied(mix(a.color.blue(), b.color.blue()));
  }

 private:
  std::vector<gfx::GradientStop> stops_;
};

D2D1::Matrix3x2F inverted(const D2D1::Matrix3x2F& m, bool& ok) {
  const float det = m._11 * m._22 - m._12 * m._21;
  ok = det != 0 && std::isfinite(det);
  if (!ok) return D2D1::Matrix3x2F::Identity();
  return D2D1::Matrix3x2F(m._22 / det, -m._12 / det, -m._21 / det, m._11 / det, (m._21 * m._32 - m._22 * m._31) / det,
                          (m._12 * m._31 - m._11 * m._32) / det);
}

// Draws one display list on a target. Clip and transform state follows Save/Restore frames;
// frames_.front() is the list's own, unwound by finish().
class Painter {
 public:
  // The root target must already be between BeginDraw and EndDraw. The first frame holds the
  // device scale, so later transforms build on it. The solid brush is made once on the root,
  // recoloured before each use, and also serves the layers, since they are compatible targets made
  // from the root.
  Painter(ID2D1Factory* factory, ID2D1RenderTarget* root, DWriteShaper& shaper, float scale, int width, int height)
      : factory_(factory), root_(root), shaper_(shaper), size_(D2D1::RectF(0, 0, width, height)) {
    frames_.push_back({D2D1::Matrix3x2F::Scale(scale, scale), {}});
    check(root_->CreateSolidColorBrush(D2D1::ColorF(0, 0, 0, 1), &solid_), "CreateSolidColorBrush");
  }

  // Ends every clip and layer still open, leaving the root target as it was.
  void finish() {
    // Must come before the root's EndDraw: Direct2D fails a draw whose clips are still pushed, and
    // a layer's content reaches the target below only when the layer is closed. No operation may
    // follow, as no frame is left.
    while (!frames_.empty()) {
      unwind(frames_.back());
      frames_.pop_back();
    }
  }

  void operator()(const gfx::op::Save&) {
    if (broken_) return;
    // The new frame inherits the transform but starts with no clips of its own, so its Restore
    // closes just those opened since this Save.
    frames_.push_back({frames_.back().transform, {}});
  }
  void operator()(const gfx::op::Restore&) {
    if (broken_) return;
    if (frames_.size() == 1) {
      // A restore without its save: like the Linux raster, nothing after it is drawn.
      broken_ = true;
      return;
    }
    unwind(frames_.back());
    frames_.pop_back();
  }
  void operator()(const gfx::op::Transform& t) {
    if (broken_) return;
    // Direct2D multiplies row vectors, x' = x * _11 + y * _21 + _31, so yx goes before xy in the
    // constructor.
    const D2D1::Matrix3x2F m(t.xx, t.yx, t.xy, t.yy, t.x0, t.y0);
    // The new matrix stands on the left and so applies first, in the coordinates the list is
    // using: under a scale of 2, a move by 10 shifts the drawing 20 device pixels.
    frames_.back().transform = m * frames_.back().transform;
  }
  void operator()(const gfx::op::Clip& c) {
    if (broken_) return;
    const gfx::Rect r = normalized(c.rect);
    const float radius = cornerRadius(c.radius, r);
    const D2D1::Matrix3x2F& t = frames_.back().transform;
    // Direct2D clips to the bounding box of a transformed rectangle, which is exact only without
    // turn or skew. A quarter turn has non-zero _12 and _21 and therefore takes the layer path
    // too.
    if (radius <= 0 && t._12 == 0 && t._21 == 0) {
      // The clip is fixed with the transform in force when it is pushed, so that has to be set
      // first.
      apply();
      target()->PushAxisAlignedClip(rectOf(r), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
      frames_.back().pushed.push_back(Pushed::Clip);
      return;
    }
    // Opening a layer can throw, so it is recorded only once it exists; unwind() would otherwise
    // close a layer that was never opened.
    openLayer(r, radius);
    frames_.back().pushed.push_back(Pushed::Layer);
  }
  void operator()(const gfx::op::Fill& f) {
    if (broken_) return;
    apply();
    fillShape(normalized(f.rect), f.radius, f.color);
  }
  void operator()(const gfx::op::Stroke& s) {
    // Written as a negation so that a NaN width is turned away as well.
    if (broken_ || !(s.width > 0)) return;
    apply();
    const gfx::Rect r = normalized(s.rect);
    const float radius = cornerRadius(s.radius, r);
    solid_->SetColor(colorOf(s.color));
    if (radius > 0) target()->DrawRoundedRectangle(D2D1::RoundedRect(rectOf(r), radius, radius), solid_.Get(), s.width);
    else target()->DrawRectangle(rectOf(r), solid_.Get(), s.width);
  }
  void operator()(const gfx::op::Circle& c) {
    if (broken_ || !(c.radius > 0)) return;
    apply();
    solid_->SetColor(colorOf(c.color));
    target()->FillEllipse(D2D1::Ellipse(D2D1::Point2F(c.center.x, c.center.y), c.radius, c.radius), solid_.Get());
  }
  // The Linux raster's shadow: stacked, growing, faint copies of the shape.
  void operator()(const gfx::op::Shadow& s) {
    if (broken_ || s.elevation <= 0) return;
    apply();
    constexpr int kLayers = 8;
    const float blur = s.elevation * 1.2f;
    const gfx::Rect base = s.rect.translated({0, s.elevation * 0.5f});
    // From the widest copy to the narrowest. With elevation 10 the blur is 12 and the shape sits 5
    // lower; the copies grow by 6 at first and by -4.5 at the end. Each has an eighth of the
    // alpha, rounded down, so 80 becomes 10, and they add up towards the middle.
    for (int i = kLayers; i >= 1; --i) {
      const float grow = blur * static_cast<float>(i) / kLayers - blur / 2;
      fillShape(normalized(base.inflated(grow)), s.radius + std::max(grow, 0.0f),
                s.color.withAlpha(static_cast<std::uint8_t>(s.color.alpha() / kLayers)));
    }
  }
  // Computed here pixel by pixel (at pixel centres, as the Linux raster samples it) and drawn as
  // a bitmap: Wine's Direct2D cannot turn a bitmap brush, so a ramp brush would only serve
  // horizontal gradients.
  void operator()(const gfx::op::Gradient& g) {
    if (broken_ || g.stops.empty()) return;
    const gfx::Rect r = normalized(g.rect);
    const D2D1::Matrix3x2F& toDevice = frames_.back().transform;
    bool invertible = false;
    const D2D1::Matrix3x2F toLogical = inverted(toDevice, invertible);
    // A transform that flattens the plane leaves nothing to see and no way back to logical
    // coordinates.
    if (!invertible) return;
    const D2D1_RECT_F box = deviceBounds(r);
    const int x0 = static_cast<int>(box.left), y0 = static_cast<int>(box.top);
    const int w = static_cast<int>(box.right) - x0, h = static_cast<int>(box.bottom) - y0;
    // The box is already cut to the target, so a rectangle wholly outside ends here.
    if (w <= 0 || h <= 0) return;
    const GradientColours colours(g.stops);
    // A pixel's position t is its projection on the line, divided by the squared length. With a
    // line from (0, 0) to (100, 0), a point at x = 25 gives 2500 / 10000 = 0.25.
    const float dx = g.to.x - g.from.x, dy = g.to.y - g.from.y, length2 = dx * dx + dy * dy;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const D2D1_POINT_2F p = toLogical.TransformPoint(D2D1::Point2F(x0 + x + 0.5f, y0 + y + 0.5f));
        // Left and top edges count as inside, right and bottom do not, so two rectangles that
        // share an edge never both colour the same pixel centre. Skipped pixels stay transparent.
        if (p.x < r.x || p.y < r.y || p.x >= r.right() || p.y >= r.bottom()) continue;
        // No gradient line: the last colour everywhere.
        const float t = length2 > 0 ? ((p.x - g.from.x) * dx + (p.y - g.from.y) * dy) / length2 : 1.0f;
        pixels[static_cast<std::size_t>(y) * w + x] = colours.at(t);
      }
    }
    ComPtr<ID2D1Bitmap> bitmap;
    check(root_->CreateBitmap(D2D1::SizeU(w, h), pixels.data(), w * 4, D2D1::BitmapProperties(kPixelFormat), &bitmap),
          "CreateBitmap");
    const D2D1_RECT_F b = bounds();
    // The pixels were computed in device space, so no transform may touch them; only the origin of
    // the current target is subtracted. Whole offsets keep one texel on one pixel.
    target()->SetTransform(D2D1::Matrix3x2F::Identity());
    target()->DrawBitmap(bitmap.Get(), D2D1::RectF(x0 - b.left, y0 - b.top, x0 - b.left + w, y0 - b.top + h), 1.0f,
                         D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
  }
  void operator()(const gfx::op::Text& t) {
    if (broken_) return;
    apply();
    IDWriteTextLayout* layout = shaper_.layout(t.block);
    ComPtr<ID2D1Brush> brush;
    // A sweep of a single colour would make `last` zero and divide by it below, so it is drawn
    // solid.
    if (!t.sweep || t.colors.size() == 1) {
      solid_->SetColor(colorOf(t.colors.front()));
      brush = solid_;
    } else {
      // G(u - 2p + 1): the gradient line runs from u = 2p - 1 to u = 2p of the block's width.
      const float width = shaper_.measure(t.block).size.width;
      // For a block 100 wide at x = 0 the line covers -100 to 0 at progress 0, 0 to 100 at a half
      // and 100 to 200 at 1. The text thus lies past the line's end at first, in the last colour,
      // and before its start finally, in the first colour.
      const float start = t.origin.x + (2 * t.progress - 1) * width;
      std::vector<gfx::GradientStop> stops;
      const float last = static_cast<float>(t.colors.size() - 1);
      for (std::size_t i = 0; i < t.colors.size(); ++i) stops.push_back({static_cast<float>(i) / last, t.colors[i]});
      brush = horizontalRamp(stops, start, start + width);
    }
    target()->DrawTextLayout(D2D1::Point2F(t.origin.x, t.origin.y), layout, brush.Get(), D2D1_DRAW_TEXT_OPTIONS_NONE);
  }

 private:
  enum class Pushed { Clip, Layer };
  struct Frame {
    D2D1::Matrix3x2F transform;  // logical to device pixels
    std::vector<Pushed> pushed;  // in the order they were opened
  };
  // Drawing inside a rounded (or turned) clip: an offscreen target over the clip's device
  // bounds, drawn into the one below through the clip's shape when the frame ends.
  struct Layer {
    ComPtr<ID2D1BitmapRenderTarget> target;
    ComPtr<ID2D1Geometry> mask;  // device pixels
    D2D1_RECT_F bounds;          // device pixels, whole
  };

  // Where drawing goes now. Clips are pushed on this target as well, and must be popped while it
  // is still the current one.
  ID2D1RenderTarget* target() const { return layers_.empty() ? root_ : layers_.back().target.Get(); }
  D2D1_RECT_F bounds() const { return layers_.empty() ? size_ : layers_.back().bounds; }
  // Device pixels to the current target's own: in a layer whose bounds start at (40, 20), device
  // pixel (40, 20) is stored at (0, 0).
  D2D1::Matrix3x2F toTarget() const {
    const D2D1_RECT_F b = bounds();
    return D2D1::Matrix3x2F::Translation(-b.left, -b.top);
  }
  // Needed before each drawing call made in logical coordinates: every target has its own
  // transform, and gradients and closed layers leave a different one set.
  void apply() { target()->SetTransform(frames_.back().transform * toTarget()); }

  void fillShape(const gfx::Rect& r, float radius, gfx::Color color) {
    radius = cornerRadius(radius, r);
    solid_->SetColor(colorOf(color));
    if (radius > 0) target()->FillRoundedRectangle(D2D1::RoundedRect(rectOf(r), radius, radius), solid_.Get());
    else target()->FillRectangle(rectOf(r), solid_.Get());
  }

  // The sweep's colours along a horizontal line from x0 to x1: a ramp bitmap stretched across
  // it and padded beyond.
  ComPtr<ID2D1Brush> horizontalRamp(const std::vector<gfx::GradientStop>& stops, float x0, float x1) {
    // Also catches NaN. A line without length cannot be stretched over, so what lies past its end,
    // the last colour, fills everything.
    if (!(x1 > x0)) {
      ComPtr<ID2D1SolidColorBrush> last;
      check(root_->CreateSolidColorBrush(colorOf(stops.back().color), &last), "CreateSolidColorBrush");
      return last;
    }
    const GradientColours colours(stops);
    std::vector<std::uint32_t> texels(kRampTexels);
    // Each texel is sampled at its centre, the first at 0.5 / 256.
    for (UINT32 i = 0; i < kRampTexels; ++i) texels[i] = colours.at((static_cast<float>(i) + 0.5f) / kRampTexels);
    ComPtr<ID2D1Bitmap> bitmap;
    check(root_->CreateBitmap(D2D1::SizeU(kRampTexels, 1), texels.data(), kRampTexels * 4,
                              D2D1::BitmapProperties(kPixelFormat), &bitmap),
          "CreateBitmap");
    const D2D1::Matrix3x2F place(
        D2D1::Matrix3x2F::Scale((x1 - x0) / kRampTexels, 1) * D2D1::Matrix3x2F::Translation(x0, 0));
    ComPtr<ID2D1BitmapBrush> brush;
    check(root_->CreateBitmapBrush(
              bitmap.Get(),
              D2D1::BitmapBrushProperties(D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP,
                                          D2D1_BITMAP_INTERPOLATION_MODE_LINEAR),
              D2D1::BrushProperties(1.0f, place), &brush),
          "CreateBitmapBrush");
    return brush;
  }

  // The device pixels a rectangle covers under the current transform, whole, inside the target.
  D2D1_RECT_F deviceBounds(const gfx::Rect& r) const {
    // Starts inside out, so the first corner replaces all four sides. All corners are needed
    // because a turned rectangle may reach its extremes at any of them.
    D2D1_RECT_F b = D2D1::RectF(INFINITY, INFINITY, -INFINITY, -INFINITY);
    for (D2D1_POINT_2F corner : {D2D1::Point2F(r.x, r.y), D2D1::Point2F(r.right(), r.y), D2D1::Point2F(r.x, r.bottom()),
                                 D2D1::Point2F(r.right(), r.bottom())}) {
      const D2D1_POINT_2F p = frames_.back().transform.TransformPoint(corner);
      b = D2D1::RectF(std::min(b.left, p.x), std::min(b.top, p.y), std::max(b.right, p.x), std::max(b.bottom, p.y));
    }
    const D2D1_RECT_F outer = bounds();
    // Rounds outwards, so 10.2 to 19.5 becomes 10 to 20. A rectangle outside the target gives
    // right below left or bottom below top, which callers must handle.
    return D2D1::RectF(std::floor(std::max(b.left, outer.left)), std::floor(std::max(b.top, outer.top)),
                       std::ceil(std::min(b.right, outer.right)), std::ceil(std::min(b.bottom, outer.bottom)));
  }

  void openLayer(const gfx::Rect& r, float radius) {
    ComPtr<ID2D1RoundedRectangleGeometry> shape;
    check(factory_->CreateRoundedRectangleGeometry(D2D1::RoundedRect(rectOf(r), radius, radius), &shape),
          "CreateRoundedRectangleGeometry");
    ComPtr<ID2D1TransformedGeometry> mask;
    // The transform is built into the mask here, so later changes to the frame's transform do not
    // move the clip.
    check(factory_->CreateTransformedGeometry(shape.Get(), frames_.back().transform, &mask),
          "CreateTransformedGeometry");
    // From the corners (Wine's geometries cannot tell their own bounds).
    const D2D1_RECT_F b = deviceBounds(r);
    const float left = b.left, top = b.top;
    // A clip that misses the target still gets a layer of at least one pixel each way, so the
    // operations under it have somewhere to draw and the closing stays paired.
    const float right = std::max(left + 1, b.right), bottom = std::max(top + 1, b.bottom);
    Layer layer{.mask = mask, .bounds = D2D1::RectF(left, top, right, bottom)};
    const D2D1_SIZE_U pixels = D2D1::SizeU(static_cast<UINT32>(right - left), static_cast<UINT32>(bottom - top));
    check(target()->CreateCompatibleRenderTarget(D2D1::SizeF(right - left, bottom - top), pixels, kPixelFormat,
                                                 D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE, &layer.target),
          "CreateCompatibleRenderTarget");
    // The layer takes over the root's settings so that shapes and text look the same inside a clip
    // as outside.
    layer.target->SetAntialiasMode(root_->GetAntialiasMode());
    layer.target->SetTextAntialiasMode(root_->GetTextAntialiasMode());
    ComPtr<IDWriteRenderingParams> params;
    root_->GetTextRenderingParams(&params);
    layer.target->SetTextRenderingParams(params.Get());
    layer.target->BeginDraw();
    // Starts transparent, so only what is drawn in the layer reaches the target below.
    layer.target->Clear(D2D1::ColorF(0, 0, 0, 0));
    layers_.push_back(std::move(layer));
  }

  void closeLayer() {
    // Taken off the stack first, so that target() and toTarget() below already mean the target
    // underneath.
    Layer layer = std::move(layers_.back());
    layers_.pop_back();
    check(layer.target->EndDraw(), "EndDraw (layer)");
    ComPtr<ID2D1Bitmap> bitmap;
    check(layer.target->GetBitmap(&bitmap), "GetBitmap");
    ComPtr<ID2D1BitmapBrush> brush;
    check(root_->CreateBitmapBrush(
              bitmap.Get(),
              D2D1::BitmapBrushProperties(D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP,
                                          D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR),
              D2D1::BrushProperties(1.0f, D2D1::Matrix3x2F::Translation(layer.bounds.left, layer.bounds.top)),
              &brush),
          "CreateBitmapBrush");
    // Mask and brush are both in device pixels, so only the shift to the target's origin applies,
    // not the frame's transform.
    target()->SetTransform(toTarget());
    target()->FillGeometry(layer.mask.Get(), brush.Get());
  }

  void unwind(Frame& frame) {
    // Last opened, first closed. A plain clip pushed inside a layer belongs to that layer's target
    // and has to be popped before the layer ends.
    for (auto it = frame.pushed.rbegin(); it != frame.pushed.rend(); ++it) {
      if (*it == Pushed::Layer) closeLayer();
      else target()->PopAxisAlignedClip();
    }
    frame.pushed.clear();
  }

  ID2D1Factory* factory_;
  ID2D1RenderTarget* root_;
  DWriteShaper& shaper_;
  D2D1_RECT_F size_;
  ComPtr<ID2D1SolidColorBrush> solid_;
  std::vector<Frame> frames_;
  std::vector<Layer> layers_;
  // Once set it stays set: the remaining operations do nothing, while finish() still closes what
  // is open.
  bool broken_ = false;
};

}  // namespace

struct Raster::Impl {
  explicit Impl(const std::filesystem::path& dir) : fonts(dir), shaper(fonts) {
    const HRESULT hr = D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory), nullptr,
                                         reinterpret_cast<void**>(factory.GetAddressOf()));
    if (FAILED(hr)) throw FontError(failure("D2D1CreateFactory", hr).what());
    // Grey antialiasing without contrast or gamma changes: coverage as the Linux raster's.
    check(static_cast<IDWriteFactory*>(fonts.factory())->CreateCustomRenderingParams(1.0f, 0.0f, 0.0f, DWRITE_PIXEL_GEOMETRY_FLAT,
                                                       DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC, &textParams),
          "CreateCustomRenderingParams");
  }
  ~Impl() { releaseTarget(); }

  // The render target, bound to a DIB section of the frame's size, kept while the size stays; a
  // new size binds the same target to a new section (a new target would start a new device,
  // which costs a second or more under Wine).
  void ensureTarget(int w, int h) {
    if (!target) {
      // At 96 DPI one Direct2D unit is one pixel, so the scale comes from the Painter's first
      // frame alone.
      const D2D1_RENDER_TARGET_PROPERTIES properties =
          D2D1::RenderTargetProperties(D2D1_RENDER_TARGET_TYPE_DEFAULT, kPixelFormat, 96, 96);
      check(factory->CreateDCRenderTarget(&properties, &target), "CreateDCRenderTarget");
      target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
      target->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
      target->SetTextRenderingParams(textParams.Get());
    }
    // releaseTarget() drops the section too, so a newly made target never passes this test without
    // being bound.
    if (bitmap != nullptr && w == width && h == height) return;
    releaseBitmap();
    dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) throw std::runtime_error("Direct2D: no memory device context");
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) {
      releaseBitmap();
      throw std::runtime_error("Direct2D: no DIB section of " + std::to_string(w) + "x" + std::to_string(h));
    }
    // The DC's original bitmap is kept, because a bitmap cannot be deleted while it is selected
    // into a DC.
    previous = SelectObject(dc, bitmap);
    const RECT area{0, 0, w, h};
    const HRESULT hr = target->BindDC(dc, &area);
    if (FAILED(hr)) {
      releaseTarget();
      throw failure("BindDC", hr);
    }
    // Set only after the binding succeeded, so the size always describes a section the target can
    // draw on.
    width = w;
    height = h;
  }

  // After a failed draw: the next frame starts on a new target.
  void releaseTarget() {
    target.Reset();
    releaseBitmap();
  }

  void releaseBitmap() {
    // The order matters: deselect the section, delete it, then delete the DC. Resetting the fields
    // afterwards makes a second call harmless and forces the next ensureTarget() to rebuild.
    if (dc != nullptr && previous != nullptr) SelectObject(dc, previous);
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (dc != nullptr) DeleteDC(dc);
    dc = nullptr;
    bitmap = nullptr;
    previous = nullptr;
    bits = nullptr;
    width = height = 0;
  }

  // Declared before the shaper, which is constructed from it and destroyed first.
  Fonts fonts;
  DWriteShaper shaper;
  ComPtr<ID2D1Factory> factory;
  ComPtr<IDWriteRenderingParams> textParams;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  // Memory of the DIB section, gone once the bitmap is deleted.
  void* bits = nullptr;
  int width = 0;
  int height = 0;
  ComPtr<ID2D1DCRenderTarget> target;
};

Raster::Raster(const std::filesystem::path& fontsDir) : impl_(std::make_unique<Impl>(fontsDir)) {}

Raster::~Raster() = default;

gfx::TextShaper& Raster::shaper() { return impl_->shaper; }

void Raster::reloadFonts() {
  // Cleared before the reload so that no layout built with the old fonts is used again.
  impl_->shaper.clear();
  impl_->fonts.reload();
}

void Raster::draw(std::span<const std::uint8_t> displayList, float scale, std::uint8_t* pixels, int width, int height,
                  int stride, gfx::Color background) {
  if (width <= 0 || height <= 0) {
    gfx::DisplayListReader::decode(displayList);  // a malformed list fails all the same
    return;
  }
  Impl& d = *impl_;
  d.ensureTarget(width, height);
  // Fetched after ensureTarget(), which may have created a new target.
  ID2D1DCRenderTarget* target = d.target.Get();
  target->BeginDraw();
  target->SetTransform(D2D1::Matrix3x2F::Identity());
  target->Clear(colorOf(background));
  HRESULT hr = S_OK;
  {
    Painter painter(d.factory.Get(), target, d.shaper, scale, width, height);
    gfx::DisplayListReader reader(displayList);
    try {
      while (!reader.atEnd()) std::visit(painter, reader.next());
      painter.finish();
    } catch (...) {
      try {
        painter.finish();
      } catch (...) {
      }
      // A device lost under the draw fails every later draw on this target too.
      if (target->EndDraw() == static_cast<HRESULT>(D2DERR_RECREATE_TARGET)) d.releaseTarget();
      // The caller's buffer has not been written yet: the copy comes only after a successful
      // EndDraw.
      throw;
    }
    hr = target->EndDraw();
  }
  if (FAILED(hr)) {
    d.releaseTarget();
    throw failure("EndDraw", hr);
  }
  // GDI may batch its work, so it is flushed before the section's memory is read directly.
  GdiFlush();
  const auto* source = static_cast<const std::uint8_t*>(d.bits);
  for (int y = 0; y < height; ++y) {
    // The section's rows are packed while the caller's may be longer: with width 100 and stride
    // 512, 400 bytes are copied and the other 112 left alone.
    std::memcpy(pixels + static_cast<std::size_t>(y) * stride, source + static_cast<std::size_t>(y) * width * 4,
                static_cast<std::size_t>(width) * 4);
  }
}

Image Raster::draw(std::span<const std::uint8_t> displayList, float scale, int width, int height,
                   gfx::Color background) {
  // Negative sizes count as zero here, as they would otherwise turn into a huge allocation. The
  // call below still decodes the list, so a malformed one throws even for an empty image.
  Image image{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0))};
  draw(displayList, scale, reinterpret_cast<std::uint8_t*>(image.pixels.data()), width, height, width * 4, background);
  return image;
}

}  // namespace plume::windows

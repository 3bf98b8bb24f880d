/*
 * Replays a display list with Cairo into the caller's 32-bit pixels, touching only the rectangles
 * of a region. For each rectangle, draw runs the whole list through Painter into a scratch buffer
 * slightly larger than the rectangle, then copies the wanted rows to the target. Text is painted
 * from layouts of the same shaper that callers get for measuring. The scratch buffer and the
 * shaper belong to the instance, so two draws on one instance must not overlap.
 */
#include "plume/raster/cairo_raster.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>
#include <variant>

#include "plume/raster/fonts.h"
#include "plume/raster/pango_shaper.h"
#include "gfx/display_list.h"

namespace plume::raster {

struct CairoRaster::Impl {
  // The shaper is built on fonts, so fonts must stay declared first: it is then made before the
  // shaper and destroyed after it.
  explicit Impl(const std::filesystem::path& dir) : fonts(dir), shaper(fonts) {}
  Fonts fonts;
  PangoShaper shaper;
  // A rectangle of a region and its margin, drawn before the rectangle is copied out.
  std::vector<std::uint32_t> scratch;
};

namespace {

// Device pixels drawn around each rectangle of a region and thrown away: Cairo cuts shapes to
// the surface it draws on as polygons, and the pixels along that cut can come out a little
// different from the same pixels drawn in a bigger surface (a turned, rounded clip shows it).
// With the cut this far away, every pixel kept is drawn as in the whole frame.
constexpr int kMargin = 2;

void setColor(cairo_t* cr, gfx::Color c) {
  cairo_set_source_rgba(cr, c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.alpha() / 255.0);
}

void roundedRect(cairo_t* cr, const gfx::Rect& r, float radius) {
  // Corner arcs may not overlap, so the radius stops at half the shorter side: a 100 by 20
  // rectangle with radius 30 gets 10.
  double rad = std::clamp<double>(radius, 0, std::min(r.width, r.height) / 2.0);
  if (rad <= 0) {
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    return;
  }
  constexpr double kQuarter = std::numbers::pi / 2;
  // Starts without a current point; otherwise cairo_arc would first draw a line from the old one.
  // The arcs run clockwise from the top right corner, and Cairo joins them with the straight
  // sides.
  cairo_new_sub_path(cr);
  cairo_arc(cr, r.right() - rad, r.y + rad, rad, -kQuarter, 0);
  cairo_arc(cr, r.right() - rad, r.bottom() - rad, rad, 0, kQuarter);
  cairo_arc(cr, r.x + rad, r.bottom() - rad, rad, kQuarter, 2 * kQuarter);
  cairo_arc(cr, r.x + rad, r.y + rad, rad, 2 * kQuarter, 3 * kQuarter);
  cairo_close_path(cr);
}

// Visitor with one overload per operation. Transforms and clips add to Cairo's state and last
// until the matching Restore, while each drawing operation sets its own source and so relies on
// none left by another.
class Painter {
 public:
  Painter(cairo_t* cr, PangoShaper& shaper) : cr_(cr), shaper_(shaper) {}

  void operator()(const gfx::op::Save&) { cairo_save(cr_); }
  void operator()(const gfx::op::Restore&) { cairo_restore(cr_); }
  void operator()(const gfx::op::Transform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.xx, t.yx, t.xy, t.yy, t.x0, t.y0);
    // Combines with the matrix in force rather than replacing it, which keeps the offset and scale
    // that draw set.
    cairo_transform(cr_, &m);
  }
  void operator()(const gfx::op::Clip& c) {
    roundedRect(cr_, c.rect, c.radius);
    // Narrows the clip in force, and clears the path so the next fill does not include it.
    cairo_clip(cr_);
  }
  void operator()(const gfx::op::Fill& f) {
    roundedRect(cr_, f.rect, f.radius);
    setColor(cr_, f.color);
    cairo_fill(cr_);
  }
  void operator()(const gfx::op::Stroke& s) {
    roundedRect(cr_, s.rect, s.radius);
    setColor(cr_, s.color);
    cairo_set_line_width(cr_, s.width);
    cairo_stroke(cr_);
  }
  void operator()(const gfx::op::Circle& c) {
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, c.center.x, c.center.y, c.radius, 0, 2 * std::numbers::pi);
    setColor(cr_, c.color);
    cairo_fill(cr_);
  }
  // A blurred shadow approximated by stacked, growing, faint copies of the shape: a true blur
  // costs a mask surface per shadow, and at these sizes the layers cannot be told apart from it.
  void operator()(const gfx::op::Shadow& s) {
    if (s.elevation <= 0) return;
    constexpr int kLayers = 8;
    const float blur = s.elevation * 1.2f;
    const gfx::Rect base = s.rect.translated({0, s.elevation * 0.5f});
    for (int i = kLayers; i >= 1; --i) {
      // Layers go from largest to smallest, so they overlap most in the middle and fade outwards.
      // Elevation 10 gives a blur of 12, a shift down of 5, and growth from 6 down to -4.5.
      const float grow = blur * static_cast<float>(i) / kLayers - blur / 2;
      roundedRect(cr_, base.inflated(grow), s.radius + std::max(grow, 0.0f));
      // Whole-number division: alpha 100 gives 12 per layer, and an alpha below 8 gives 0, which
      // draws nothing.
      setColor(cr_, s.color.withAlpha(static_cast<std::uint8_t>(s.color.alpha() / kLayers)));
      cairo_fill(cr_);
    }
  }
  void operator()(const gfx::op::Gradient& g) {
    cairo_pattern_t* pattern = cairo_pattern_create_linear(g.from.x, g.from.y, g.to.x, g.to.y);
    for (const auto& s : g.stops) {
      cairo_pattern_add_color_stop_rgba(pattern, s.offset, s.color.red() / 255.0, s.color.green() / 255.0,
                                        s.color.blue() / 255.0, s.color.alpha() / 255.0);
    }
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_rectangle(cr_, g.rect.x, g.rect.y, g.rect.width, g.rect.height);
    cairo_set_source(cr_, pattern);
    cairo_fill(cr_);
    cairo_pattern_destroy(pattern);
  }
  void operator()(const gfx::op::Text& t) {
    PangoLayout* layout = shaper_.layout(t.block);
    // Needs at least one colour. A single colour is painted plainly even in a sweep, which also
    // keeps the division by last below from dividing by zero.
    if (!t.sweep || t.colors.size() == 1) {
      setColor(cr_, t.colors.front());
    } else {
      // G(u - 2p + 1): the gradient line runs from u = 2p - 1 to u = 2p of the block's width.
      const float width = shaper_.measure(t.block).size.width;
      // For a block 200 wide, the line starts 200 left of the origin at progress 0, at the origin
      // at 0.5 and 200 right of it at 1. With the end colours padded, the text goes from all last
      // colour to all first colour.
      const double start = t.origin.x + (2.0 * t.progress - 1.0) * width;
      cairo_pattern_t* pattern = cairo_pattern_create_linear(start, 0, start + width, 0);
      const double last = static_cast<double>(t.colors.size() - 1);
      for (std::size_t i = 0; i < t.colors.size(); ++i) {
        const gfx::Color c = t.colors[i];
        cairo_pattern_add_color_stop_rgba(pattern, static_cast<double>(i) / last, c.red() / 255.0, c.green() / 255.0,
                                          c.blue() / 255.0, c.alpha() / 255.0);
      }
      cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
      cairo_set_source(cr_, pattern);
      // The context holds its own reference, so the pattern lives on until the text is drawn.
      cairo_pattern_destroy(pattern);
    }
    cairo_move_to(cr_, t.origin.x, t.origin.y);
    pango_cairo_show_layout(cr_, layout);
    cairo_new_path(cr_);
  }

 private:
  cairo_t* cr_;
  PangoShaper& shaper_;
};

}  // namespace

CairoRaster::CairoRaster(const std::filesystem::path& fontsDir) : impl_(std::make_unique<Impl>(fontsDir)) {}

CairoRaster::~CairoRaster() = default;

gfx::TextShaper& CairoRaster::shaper() { return impl_->shaper; }

void CairoRaster::reloadFonts() {
  impl_->shaper.clear();
  impl_->fonts.reload();
}

void CairoRaster::draw(std::span<const std::uint8_t> displayList, float scale, const gfx::PixelBuffer& target,
                       const gfx::PixelRegion& region, gfx::Color background) {
  const gfx::PixelRect bounds{0, 0, target.width, target.height};
  for (const gfx::PixelRect& r : region.rects()) {
    const gfx::PixelRect area = r.intersection(bounds);
    if (area.empty()) continue;
    // A rectangle from x 10 to 30 is drawn from 8 to 32. At the target's edge the margin is cut
    // off, as the whole frame ends there too.
    const gfx::PixelRect drawn =
        gfx::PixelRect{area.x - kMargin, area.y - kMargin, area.width + 2 * kMargin, area.height + 2 * kMargin}
            .intersection(bounds);
    std::vector<std::uint32_t>& pixels = impl_->scratch;
    pixels.resize(static_cast<std::size_t>(drawn.width) * drawn.height);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                                   CAIRO_FORMAT_ARGB32, drawn.width, drawn.height,
                                                                   drawn.width * 4);
    cairo_t* cr = cairo_create(surface);
    {
      // Finishes Cairo's work on the pixels before the copy below reads them, and also releases
      // both objects if reading the list throws.
      struct Cleanup {
        cairo_t* cr;
        cairo_surface_t* surface;
        ~Cleanup() {
          cairo_destroy(cr);
          cairo_surface_flush(surface);
          cairo_surface_destroy(surface);
        }
      } cleanup{cr, surface};

      // The scratch buffer may hold pixels of an earlier rectangle; SOURCE overwrites them, where
      // OVER would let them show through a translucent background.
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      setColor(cr, background);
      cairo_paint(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      // The offset is in device pixels, so it has to come before the scale. With drawn.x 8 and
      // scale 2, logical x 20 lands at 40 - 8 = 32.
      cairo_translate(cr, -drawn.x, -drawn.y);
      cairo_scale(cr, scale, scale);

      Painter painter(cr, impl_->shaper);
      gfx::DisplayListReader reader(displayList);
      while (!reader.atEnd()) std::visit(painter, reader.next());
    }
    for (int y = area.y; y < area.bottom(); ++y) {
      // The target is addressed in bytes, hence x times 4, and the scratch buffer in whole pixels.
      // Skipping the margin here leaves target pixels outside the region untouched.
      std::memcpy(target.data + static_cast<std::ptrdiff_t>(y) * target.stride + area.x * 4,
                  pixels.data() + static_cast<std::size_t>(y - drawn.y) * drawn.width + (area.x - drawn.x),
                  static_cast<std::size_t>(area.width) * 4);
    }
  }
}

}  // namespace plume::raster

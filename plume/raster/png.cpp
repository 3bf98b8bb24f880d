/*
 * Writes and reads PNG files through Cairo surfaces laid directly over an image's pixel vector.
 * The surface borrows that memory, so the vector must neither be resized nor destroyed while the
 * surface lives.
 */
#include <cairo.h>

#include <cstring>
#include <stdexcept>

#include "plume/raster/png.h"

namespace plume::raster {

void writePng(const gfx::Image& image, const std::filesystem::path& path) {
  // Cairo only reads the buffer here; the cast does not lead to a write.
  auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.pixels.data()));
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, image.width, image.height, image.width * 4);
  // A surface that could not be created carries its error into this call, so the one status check
  // covers both steps.
  cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot write " + path.string() + ": " + cairo_status_to_string(status));
  }
}

gfx::Image readPng(const std::filesystem::path& path) {
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  gfx::Image image;
  // Cairo returns an error surface rather than null, so it is destroyed below in either case, and
  // the image stays 0 x 0.
  if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
    // Redraw into ARGB32 so that a PNG stored without alpha compares like one with it.
    image.width = cairo_image_surface_get_width(png);
    image.height = cairo_image_surface_get_height(png);
    // Sized before the surface is made over it, since growing later could move the memory.
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    cairo_surface_t* target =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(image.pixels.data()),
                                            CAIRO_FORMAT_ARGB32, image.width, image.height, image.width * 4);
    cairo_t* cr = cairo_create(target);
    cairo_set_source_surface(cr, png, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Completes pending drawing, so the vector holds the final pixels before the surface goes.
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
  }
  cairo_surface_destroy(png);
  return image;
}

}  // namespace plume::raster

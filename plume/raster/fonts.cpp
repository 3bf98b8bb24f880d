#include "plume/raster/fonts.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangofc-fontmap.h>

#include "plume/raster/cairo_raster.h"

namespace plume::raster {

Fonts::Fonts(std::filesystem::path dir) : dir_(std::move(dir)) { load(); }

Fonts::~Fonts() { release(); }

void Fonts::reload() {
  release();
  load();
}

void Fonts::load() {
  // An empty configuration knows no system fonts and no rewrite rules: what the directory holds
  // is all there is, and fallback between its fonts follows glyph coverage alone.
  FcConfig* config = FcConfigCreate();
  // A cache of the directory's scan spares the next start the seconds a CJK collection costs.
  FcConfigParseAndLoadFromMemory(
      config, reinterpret_cast<const FcChar8*>("<fontconfig><cachedir prefix=\"xdg\">lirra-fontconfig</cachedir></fontconfig>"),
      FcFalse);
  if (!FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(dir_.c_str()))) {
    FcConfigDestroy(config);
    throw FontError("cannot read fonts from " + dir_.string());
  }
  FcFontSet* set = FcConfigGetFonts(config, FcSetApplication);
  if (set == nullptr || set->nfont == 0) {
    FcConfigDestroy(config);
    throw FontError("no font in " + dir_.string());
  }
  fontMap_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap_), config);
  FcConfigDestroy(config);  // the font map holds its own reference

  context_ = pango_font_map_create_context(fontMap_);
  // Unhinted metrics and unrounded positions make a layout scale linearly, so one measured in
  // logical pixels matches the glyphs drawn at any device scale.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context_, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context_, FALSE);
  PangoLanguage* language = pango_language_from_string("en-us");
  pango_context_set_language(context_, language);
}

void Fonts::release() {
  if (context_ != nullptr) g_object_unref(context_);
  if (fontMap_ != nullptr) g_object_unref(fontMap_);
  context_ = nullptr;
  fontMap_ = nullptr;
}

}  // namespace plume::raster

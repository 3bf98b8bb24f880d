#pragma once
// The raster's private font configuration: only the font files of one directory, never the
// system's, behind one Pango context that both shaping and drawing use.

#include <pango/pangocairo.h>

#include <filesystem>

namespace plume::raster {

class Fonts {
 public:
  explicit Fonts(std::filesystem::path dir);
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  PangoContext* context() const { return context_; }

  // Forgets the loaded fonts and reads the directory again. Layouts made before are stale.
  void reload();

 private:
  void load();
  void release();

  std::filesystem::path dir_;
  PangoFontMap* fontMap_ = nullptr;
  PangoContext* context_ = nullptr;
};

}  // namespace plume::raster

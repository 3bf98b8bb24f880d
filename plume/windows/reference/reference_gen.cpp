// Writes the reference images and the shaping table from the Linux raster and shaper:
//   plume_reference_gen <fonts dir> <output dir>
// The build's plume_reference_update target runs it into the source tree; commit the result.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

#include "plume/raster/cairo_raster.h"
#include "plume/raster/png.h"
#include "plume/windows/reference/scenes.h"
#include "plume/windows/reference/shaping_table.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FONTS_DIR OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  try {
    plume::raster::CairoRaster raster(argv[1]);
    const std::filesystem::path out = argv[2];
    std::filesystem::create_directories(out);
    for (const auto& scene : plume::reference::scenes()) {
      auto image = raster.drawImage(scene.list.bytes(), scene.scale, scene.width, scene.height, scene.background);
      plume::raster::writePng(image, out / (scene.name + ".png"));
    }
    std::ofstream(out / "shaping.txt") << plume::reference::writeTable(plume::reference::measureAll(raster.shaper()));
    std::printf("references written to %s\n", out.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "plume_reference_gen: %s\n", e.what());
    return 1;
  }
  return 0;
}

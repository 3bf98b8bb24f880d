#pragma once
// The reference scenes: display lists and text blocks that both rasterisers draw and measure.
// The native build draws them with the Cairo raster and measures them with the Pango shaper to
// make the committed reference images and table; the Windows build compares its Direct2D
// pixels and DirectWrite measurements with those. One definition for both builds, so the two
// always look at the same frames.

#include <string>
#include <vector>

#include "gfx/color.h"
#include "gfx/display_list.h"
#include "gfx/geometry.h"
#include "gfx/text_block.h"

namespace plume::reference {

// A part of a text scene holding the ink of one text: compared by its ink box, its coverage
// and its colour, the colour in `slices` columns side by side (a sweep changes along x).
struct TextRegion {
  std::string name;
  gfx::Rect device;  // device pixels
  int slices = 1;
};

struct Scene {
  std::string name;  // the reference image is <name>.png
  int width = 0;     // device pixels
  int height = 0;
  float scale = 1;
  gfx::Color background = gfx::colors::white;
  gfx::DisplayList list;
  // Empty for a geometry scene, whose pixels compare one by one; a text scene compares regions.
  std::vector<TextRegion> text;
};

std::vector<Scene> scenes();

// The list screen of the application at 1280x720 logical pixels: app bar, rows of three lines
// of text with icons, a floating button with its shadow. For timing, not for comparison.
gfx::DisplayList listScreen();

struct ShapingCase {
  std::string name;  // one word: the key of its row in the reference table
  gfx::TextBlock block;
};

std::vector<ShapingCase> shapingCases();

// Texts whose cursor stops (grapheme boundaries) are part of the reference table.
struct GraphemeCase {
  std::string name;
  std::string text;
};

std::vector<GraphemeCase> graphemeCases();

}  // namespace plume::reference

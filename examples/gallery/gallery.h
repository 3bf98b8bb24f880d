#pragma once
// The widget gallery: every toolkit widget on three pages (sentence cards, the colour sweep,
// text and controls), for eyes and screenshots. Works in any host: the engine's application
// library and the headless harness build it alike.

#include "ui/component.h"

namespace gallery {

// The whole gallery application (a MaterialApp).
ui::Widget buildGallery();

// The sentence list page alone with `rows` rows, as the benchmark's list screen.
ui::Widget buildSentenceList(int rows);

}  // namespace gallery

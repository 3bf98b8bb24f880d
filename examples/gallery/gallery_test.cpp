/*
 * Drives the gallery through the test harness, finding widgets by icon, key or text, acting on
 * them and checking what the page then shows. Each test builds its own application, so no page,
 * selection or clipboard carries over between them. Within a test the steps build on one another
 * and must keep their order.
 */
#include "examples/gallery/gallery.h"

#include <gtest/gtest.h>

#include "ui/testing/harness.h"
#include "ui/ui.h"

namespace gallery {
namespace {

using namespace std::chrono_literals;
using ui::testing::byIcon;
using ui::testing::byKey;
using ui::testing::byText;
using ui::testing::Harness;

TEST(GalleryTest, EveryPageOpensFromTheDrawerAndDraws) {
  Harness h(buildGallery(), {1000, 700});
  EXPECT_EQ(h.title(), "Lirra gallery");
  EXPECT_TRUE(h.exists(byText("Gallery: Sentences")));

  // Swiping the first row marks it: it moves behind the unmarked rows.
  h.drag(byKey("0"), {-600, 0});
  EXPECT_TRUE(h.settle());
  EXPECT_FALSE(h.exists(byKey("0")));

  // Sentences, the page the application opens on, comes last, so the loop has to leave it and come
  // back, and the steps after the loop act on that page.
  for (const char* page : {"Sweep", "Controls", "Sentences"}) {
    h.tap(byIcon(ui::icons::account_circle_rounded));
    EXPECT_TRUE(h.settle());
    h.tap(byText(page));
    EXPECT_TRUE(h.settle());
    EXPECT_TRUE(h.exists(byText(std::string("Gallery: ") + page)));
    EXPECT_EQ(h.render().width, 1000);
  }

  h.tap(byText("Synchronize"));
  h.type("wVg3");
  h.tap(byText("Copy To Clipboard"));
  EXPECT_EQ(h.clipboard, "sMA=wVg3");
  EXPECT_FALSE(h.exists(byText("Cancel")));
}

TEST(GalleryTest, ThePlaceholderWaitsForItsFuture) {
  Harness h(buildGallery(), {1000, 700});
  h.tap(byIcon(ui::icons::account_circle_rounded));
  EXPECT_TRUE(h.settle());
  h.tap(byText("Controls"));
  // Checked straight after the tap, with no settle() or pump() between, while the future is still
  // pending.
  EXPECT_TRUE(h.exists(byText("Loading...")));
  h.pump(1s);
  EXPECT_TRUE(h.exists(byText("Loaded 1")));
  h.tap(byText("Reload"));
  // A reload keeps the old value on show beside the notice instead of going back to the bare
  // placeholder.
  EXPECT_TRUE(h.exists(byText("Loaded 1 (reloading...)")));
  h.pump(1s);
  EXPECT_TRUE(h.exists(byText("Loaded 2")));
}

}  // namespace
}  // namespace gallery

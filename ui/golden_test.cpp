// Golden images of the toolkit's looks. Regenerate with LIRRA_UPDATE_GOLDENS=1 and look at every
// changed image before committing it.
#include <gtest/gtest.h>

#include "ui/testing/harness.h"
#include "ui/ui.h"

namespace ui {
namespace {

using testing::byIcon;
using testing::byKey;
using testing::byText;
using testing::byType;
using testing::Harness;
using testing::matchesGolden;

// Builds the shared surroundings of the app bar, card list and dialog images, so a change here can
// alter all of those goldens. Arguments are taken by value and moved in; a test that passes the
// same actions vector twice hands over a copy each time.
Widget page(std::vector<AppBarAction> actions, Widget body, std::string titleNote = {}) {
  return MaterialApp{.title = "lirra",
                     .home = Scaffold{.appBar = AppBar{.leading = IconButton{.icon = icons::account_circle_rounded,
                                                                             .color = colors::white},
                                                       .title = "lirra 0",
                                                       .titleNote = std::move(titleNote),
                                                       .actions = std::move(actions)},
                                      .body = std::move(body),
                                      .floatingActionButton = FloatingActionButton{.icon = icons::play_arrow,
                                                                                   .tooltip = "Random play"}}};
}

// Rows differ by index to cover several looks in one list: 0 to 2 get the teal icon, later ones
// the orange one, and row 1 alone has a Chinese title and a pinyin line. The other subtitles start
// with a bare line break, so Hello follows the first break in every row.
Widget sentenceRow(int i, bool selected) {
  const float scale = selected ? 2 : 1;
  return Card{.color = selected ? colors::orange : colors::white,
              .child = ListRow{.leading = Icon{.icon = i < 3 ? icons::run_circle : icons::new_label,
                                                .size = 32,
                                                .color = i < 3 ? colors::teal : colors::orange},
                                .title = Text{.text = i == 1 ? "你好世界" : "Grüße aus Köln",
                                              .style = {.size = 16, .weight = 700},
                                              .textScale = scale},
                                .subtitle = Text{.text = std::string(i == 1 ? "nǐ hǎo shì jiè" : "") + "\nHello " +
                                                         std::to_string(i),
                                                 .style = {.size = 14, .color = colors::black54},
                                                 .textScale = scale},
                                .trailing = Text{.text = std::to_string(i), .style = {.size = 14, .weight = 700}},
                                .isThreeLine = true}};
}

// One action is given at two widths: at 1000 its label must be found as text with no menu icon, at
// 600 the reverse. The lookups state the rule apart from the images, so a golden regenerated from
// a wrong layout still fails here.
TEST(GoldenTest, AppBarActionsStandInlineWhenWideAndInAMenuWhenNarrow) {
  std::vector<AppBarAction> actions{{.label = "Synchronize"}};
  Harness wide(page(actions, Container{}), {1000, 140});
  EXPECT_TRUE(wide.exists(byText("Synchronize")));
  EXPECT_FALSE(wide.exists(byIcon(icons::menu)));
  EXPECT_TRUE(matchesGolden(wide.render(), "app_bar_wide"));

  Harness narrow(page(actions, Container{}), {600, 140});
  EXPECT_FALSE(narrow.exists(byText("Synchronize")));
  EXPECT_TRUE(narrow.exists(byIcon(icons::menu)));
  EXPECT_TRUE(matchesGolden(narrow.render(), "app_bar_narrow"));
}

// On a bar too narrow for both, the note is cut and the title keeps its width.
TEST(GoldenTest, AppBarTitleNoteStandsBesideTheTitleAndGivesWayFirst) {
  std::vector<AppBarAction> actions{{.label = "Synchronize"}};
  Harness wide(page(actions, Container{}, "12 of 345 remembered"), {1000, 140});
  // Kept from the wide bar as the width that the title on the narrow bar must match exactly.
  const Rect title = wide.rectOf(byText("lirra 0"));
  EXPECT_GT(wide.rectOf(byText("12 of 345 remembered")).x, title.right());
  EXPECT_TRUE(matchesGolden(wide.render(), "app_bar_title_note"));

  // At 220 the note has to shrink: its right edge may touch the menu icon's left edge but not pass
  // it.
  Harness narrow(page(actions, Container{}, "12 of 345 remembered"), {220, 140});
  EXPECT_EQ(narrow.rectOf(byText("lirra 0")).width, title.width);
  EXPECT_LE(narrow.rectOf(byText("12 of 345 remembered")).right(), narrow.rectOf(byIcon(icons::menu)).x);
  EXPECT_TRUE(matchesGolden(narrow.render(), "app_bar_title_note_narrow"));
}

TEST(GoldenTest, ListOfCardsWithThreeLineRows) {
  // Row 2 is the selected one, so an orange card with doubled text stands between two normal ones;
  // the icon changes right after it, at row 3.
  Harness h(page({}, ListView{.itemCount = 50,
                              .itemBuilder = [](BuildContext&, int i) -> Widget { return sentenceRow(i, i == 2); }}),
            {600, 480});
  EXPECT_TRUE(matchesGolden(h.render(), "card_list"));
}

TEST(GoldenTest, RowMidDismissShowsItsBackground) {
  Harness h(ListView{.itemCount = 3,
                     .itemBuilder = [](BuildContext&, int i) -> Widget {
                       return Dismissible{
                           .key = std::to_string(i),
                           .background = Container{.padding = EdgeInsets::symmetric(20, 0),
                                                   .color = colors::red,
                                                   .alignment = Alignment::centerRight(),
                                                   .child = Icon{.icon = icons::delete_forever, .color = colors::white}},
                           .child = sentenceRow(i, false)};
                     }},
            {500, 300});
  const Rect row = h.rectOf(byKey("1"));
  // Dragging 120 to the left without a release keeps the row held aside, so the red background and
  // its right-aligned icon show when the image is taken.
  h.dragFrom(row.center(), {-120, 0}, 6, /*release=*/false);
  EXPECT_TRUE(matchesGolden(h.render(), "row_mid_dismiss"));
}

TEST(GoldenTest, DialogWithSelectedText) {
  // Shared between the test and the dialog's field: each nested lambda copies the pointer, so the
  // test can read the selection that the keys made in the field.
  auto controller = std::make_shared<TextEditingController>("sMA=wVg3Qk8=");
  Harness h(page({}, Builder{.build = [controller](BuildContext& context) -> Widget {
                  // The button holds a reference to the page's build context, which must still
                  // exist when it is pressed; Cancel pops through the dialog's own context.
                  return Center{.child = TextButton{.label = "Open", .onPressed = [&context, controller] {
                    showDialog(context, [controller](BuildContext& c) -> Widget {
                      return AlertDialog{.title = "Synchronize Learning Records",
                                         .content = TextField{.controller = controller, .autofocus = true},
                                         .actions = {TextButton{.label = "Cancel", .onPressed = [&c] { Navigator::of(c).pop(); }},
                                                     TextButton{.label = "Import"}}};
                    });
                  }}};
                }}),
            {600, 400});
  h.tap(byText("Open"));
  // The field is not tapped; autofocus gives it the keys. Home puts the caret at the start and
  // each shifted Right extends the selection by one character, so four of them select the first
  // four.
  h.key(KeyCode::Home);
  h.key(KeyCode::Right, kShift);
  h.key(KeyCode::Right, kShift);
  h.key(KeyCode::Right, kShift);
  h.key(KeyCode::Right, kShift);
  EXPECT_EQ(controller->selectedText(), "sMA=");
  EXPECT_TRUE(matchesGolden(h.render(), "dialog_selected_text"));
}

// The three images come from one harness, so their order matters: time only runs forward, from the
// first frame through half the sweep to its end.
TEST(GoldenTest, SweepAtStartHalfwayAndEnd) {
  const std::vector<Color> sweep{colors::white, colors::white, colors::green, colors::blue, colors::red, colors::black};
  // Dark grey, not the drill's black, so that the black end of the sweep shows.
  Harness h(Container{.color = Color{0xFF303030},
                      .alignment = Alignment::center(),
                      .child = ColorSweepText{.text = "Lirra", .style = {.size = 48, .weight = 700}, .colors = sweep}},
            {300, 90});
  EXPECT_TRUE(matchesGolden(h.render(), "sweep_0"));
  h.pump(std::chrono::milliseconds(2500));  // five characters: half of five seconds
  EXPECT_TRUE(matchesGolden(h.render(), "sweep_50"));
  // settle() has to succeed first; otherwise the last image could show a sweep still under way.
  EXPECT_TRUE(h.settle());
  EXPECT_TRUE(matchesGolden(h.render(), "sweep_100"));
}

TEST(GoldenTest, OneLineMixesLatinChineseAndAccents) {
  // All the scripts sit in one Text with a single style. Padding of 8 leaves 444 by 34 of the 460
  // by 50 window for the line at size 24.
  Harness h(Container{.padding = EdgeInsets::all(8),
                      .color = colors::white,
                      .child = Text{.text = "Zoë lernt 中文: café, naïve, 你好!", .style = {.size = 24}}},
            {460, 50});
  EXPECT_TRUE(matchesGolden(h.render(), "mixed_scripts"));
}

}  // namespace
}  // namespace ui

/*
 * Builds the fixed display lists and text cases by which the Windows backend is compared with the
 * Linux raster and shaper. scenes() gathers the pictures; the generator draws each into a PNG
 * named after it, so names must be unique, and the reference test draws it again and compares.
 * Scene sizes and the named text boxes are in device pixels, whereas drawing coordinates are
 * multiplied by the scale. listScreen() is a whole app screen outside that set, and the two case
 * lists hold text for measuring and for cluster boundaries.
 */
#include "plume/windows/reference/scenes.h"

#include <string>

namespace plume::reference {

namespace {

using gfx::op::Text;
namespace colors = gfx::colors;

// Puts the code point's bits into one to four bytes, six to each byte after the first. For 0xE5D2
// the top four bits give EE, the next six 97 and the last six 92. c must be a Unicode scalar
// value, as nothing here checks it.
std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

gfx::TextBlock icon(char32_t codePoint, float size) {
  return {.text = utf8(codePoint), .font = {.family = gfx::FontFamily::Icons, .size = size}};
}

// These lie in the private use area, U+E000 to U+F8FF, so they mean an icon only in the icon
// family's font.
constexpr char32_t kMenu = 0xe5d2, kPlay = 0xe037, kSchool = 0xe80c, kSync = 0xe627, kAdd = 0xe145,
                   kMarkRead = 0xf18c;

Scene shapes() {
  Scene s{.name = "shapes", .width = 160, .height = 100, .scale = 2};
  s.list.fill({4, 4, 30, 20}, colors::teal);
  s.list.fill({10, 30, 30, 14}, gfx::Color{0x80F44336});  // translucent over the background
  s.list.fill({40, 4, 36, 24}, colors::blue, 8);
  s.list.add(gfx::op::Circle{{58, 40}, 8, colors::orange});
  // Doubled by the scale, x runs from 72.5 to 83.5, so the outer columns are half covered, while y
  // runs from 65 to 85 on whole pixels.
  s.list.fill({36.25f, 32.5f, 5.5f, 10}, colors::green);  // edges between device pixels
  return s;
}

Scene clips() {
  Scene s{.name = "clips", .width = 200, .height = 130};
  auto& l = s.list;
  l.save();
  l.clip({10, 10, 60, 40});
  l.fill({0, 0, 100, 100}, colors::blue);
  l.restore();

  l.save();
  l.clip({90, 10, 80, 60}, 20);
  l.fill({80, 0, 120, 100}, colors::red);
  l.save();
  l.translate({100, 30});
  l.fill({0, 0, 30, 30}, colors::green);
  l.restore();
  // The clip ends at 170, 70 with radius 20, so of this square from 150, 50 just a quarter disc is
  // left.
  l.fill({150, 50, 40, 40}, colors::amber);  // the rounded corner cuts it
  l.restore();

  l.save();
  // The clip is set after the transform and so is scaled with it: 0 to 40 becomes 10 to 70 across,
  // 0 to 30 becomes 60 to 105 down, and the radius 8 becomes 12.
  l.add(gfx::op::Transform{.xx = 1.5f, .yy = 1.5f, .x0 = 10, .y0 = 60});
  l.clip({0, 0, 40, 30}, 8);
  l.fill({-10, -10, 100, 100}, colors::orange);
  l.restore();

  l.save();
  l.clip({120, 80, 70, 40});
  l.save();
  // Nested clips intersect: x 120 to 150 and y 80 to 120 remain, with the inner clip's rounded
  // corner at the lower right.
  l.clip({100, 70, 50, 50}, 10);
  l.fill({0, 0, 200, 130}, colors::purple);
  l.restore();
  l.fill({170, 110, 40, 40}, colors::teal);  // back under the outer clip only
  l.restore();
  // Lies below the clips used above, so one left in force would hide it.
  l.fill({0, 120, 200, 10}, colors::grey);  // every clip is gone
  return s;
}

Scene strokes() {
  Scene s{.name = "stroke", .width = 130, .height = 80};
  s.list.add(gfx::op::Stroke{.rect = {10.5f, 10.5f, 40, 30}, .width = 1, .color = colors::black});
  s.list.add(gfx::op::Stroke{.rect = {65, 10, 50, 40}, .radius = 10, .width = 3, .color = colors::blue});
  s.list.add(gfx::op::Stroke{.rect = {10, 55, 110, 16}, .width = 2, .color = colors::red});
  return s;
}

Scene shadows() {
  Scene s{.name = "shadow", .width = 200, .height = 120, .background = gfx::Color{0xFFFAFAFA}};
  // Shadows go in before their shapes, since later entries paint over earlier ones.
  s.list.add(gfx::op::Shadow{.rect = {20, 20, 60, 60}, .radius = 4, .elevation = 4});
  s.list.fill({20, 20, 60, 60}, colors::white, 4);
  s.list.add(gfx::op::Shadow{.rect = {110, 20, 60, 60}, .radius = 30, .elevation = 12, .color = gfx::Color{0x60000000}});
  s.list.fill({110, 20, 60, 60}, colors::pink, 30);
  return s;
}

Scene gradients() {
  Scene s{.name = "gradient", .width = 200, .height = 100};
  // The axis is shorter than the box, so the 40 units at each end show what is painted beyond the
  // first and last stop. White falls at x 100.
  s.list.add(gfx::op::Gradient{.rect = {0, 0, 200, 40},
                               .from = {40, 0},
                               .to = {160, 0},
                               .stops = {{0, colors::red}, {0.5f, colors::white}, {1, colors::blue}}});
  s.list.add(gfx::op::Gradient{.rect = {0, 50, 100, 50},
                               .from = {0, 50},
                               .to = {100, 100},
                               .stops = {{0, colors::teal}, {1, colors::transparent}}});
  // The axis is vertical, so its x does not matter though it lies outside the box. Black stands at
  // y 66 and amber at y 84.
  s.list.add(gfx::op::Gradient{.rect = {110, 50, 80, 50},
                               .from = {0, 60},
                               .to = {0, 90},
                               .stops = {{0.2f, colors::black}, {0.8f, colors::amber}}});
  return s;
}

Scene icons() {
  Scene s{.name = "icons", .width = 220, .height = 64};
  const std::pair<char32_t, gfx::Color> small[] = {
      {kMenu, colors::black}, {kPlay, colors::blue}, {kSchool, colors::teal}, {kSync, colors::red}};
  float x = 8;
  for (auto [codePoint, color] : small) {
    s.list.add(Text{.origin = {x, 8}, .block = icon(codePoint, 24), .colors = {color}});
    // The count before the push names the boxes icon0 to icon3. Each starts 4 left of its icon and
    // is 32 wide, so with steps of 36 they never touch.
    s.text.push_back({"icon" + std::to_string(s.text.size()), {x - 4, 4, 32, 32}});
    x += 36;
  }
  s.list.add(Text{.origin = {156, 8}, .block = icon(kMarkRead, 48), .colors = {colors::purple}});
  s.text.push_back({"big", {152, 4, 60, 56}});
  return s;
}

Scene latin() {
  Scene s{.name = "latin", .width = 340, .height = 150};
  auto& l = s.list;
  l.add(Text{.origin = {8, 6}, .block = {.text = "Lirra sentences", .font = {.size = 14}}, .colors = {colors::black87}});
  s.text.push_back({"regular", {2, 2, 150, 22}});
  l.add(Text{.origin = {8, 30},
             .block = {.text = "Synchronize Learning Records", .font = {.size = 20, .weight = 700}},
             .colors = {colors::blue}});
  s.text.push_back({"bold", {2, 26, 330, 30}});
  l.add(Text{.origin = {8, 62},
             .block = {.text = "Crème brûlée à la carte", .font = {.size = 16}},
             .colors = {colors::green}});
  s.text.push_back({"accents", {2, 58, 200, 26}});
  l.add(Text{.origin = {8, 92},
             .block = {.text = "A very long sentence that will never fit on one line",
                       .font = {.size = 14},
                       .maxWidth = 150,
                       .maxLines = 1},
             .colors = {colors::black}});
  s.text.push_back({"ellipsis", {2, 88, 162, 22}});
  l.add(Text{.origin = {180, 86},
             .block = {.text = "The quick brown fox jumps over the lazy dog",
                       .font = {.size = 13},
                       .maxWidth = 150,
                       .align = gfx::TextAlign::Center},
             .colors = {colors::indigo}});
  s.text.push_back({"centred", {176, 84, 160, 62}});
  return s;
}

Scene cjk() {
  // At scale 1.5 the boxes are in pixels and the origins are not: the second text starts at y 34,
  // which is pixel 51, inside its box from 48 to 86.
  Scene s{.name = "cjk", .width = 300, .height = 135, .scale = 1.5f};
  auto& l = s.list;
  l.add(Text{.origin = {6, 4}, .block = {.text = "你好世界", .font = {.size = 20}}, .colors = {colors::black}});
  s.text.push_back({"han", {4, 2, 140, 46}});
  l.add(Text{.origin = {6, 34}, .block = {.text = "Hello 世界, 日本語", .font = {.size = 16}}, .colors = {colors::teal}});
  s.text.push_back({"mixed", {4, 48, 260, 38}});
  l.add(Text{.origin = {6, 60}, .block = {.text = "学习句子", .font = {.size = 18, .weight = 700}}, .colors = {colors::red}});
  s.text.push_back({"bold", {4, 86, 140, 46}});
  return s;
}

// The scenes made here differ in progress alone, at 0, 0.5 and 1, so their pictures show the two
// ends and the middle of the sweep.
Scene sweep(const std::string& name, float progress) {
  Scene s{.name = name, .width = 340, .height = 60};
  s.list.add(Text{.origin = {10, 8},
                  .block = {.text = "Listen and repeat", .font = {.size = 36, .weight = 700}},
                  .colors = {colors::red, colors::green, colors::blue},
                  .sweep = true,
                  .progress = progress});
  s.text.push_back({"sweep", {4, 4, 332, 52}, 6});
  return s;
}

}  // namespace

std::vector<Scene> scenes() {
  std::vector<Scene> all;
  all.push_back(shapes());
  all.push_back(clips());
  all.push_back(strokes());
  all.push_back(shadows());
  all.push_back(gradients());
  all.push_back(icons());
  all.push_back(latin());
  all.push_back(cjk());
  all.push_back(sweep("sweep_0", 0));
  all.push_back(sweep("sweep_half", 0.5f));
  all.push_back(sweep("sweep_1", 1));
  return all;
}

gfx::DisplayList listScreen() {
  gfx::DisplayList l;
  l.fill({0, 0, 1280, 720}, gfx::Color{0xFFFAFAFA});
  for (int row = 0; row < 9; ++row) {
    // Rows are 72 high and start 8 below the bar; the ninth spans 640 to 712 of the 720.
    const float y = 64 + row * 72.0f;
    const std::string n = std::to_string(row + 1);
    l.save();
    l.clip({0, y, 1280, 72});
    l.add(Text{.origin = {16, y + 8},
               .block = {.text = "Sentence " + n + ": the first text of the pair", .font = {.size = 16}, .maxWidth = 1180, .maxLines = 1},
               .colors = {colors::black87}});
    l.add(Text{.origin = {16, y + 30},
               .block = {.text = "第" + n + "句：这是第二个文本", .font = {.size = 14}, .maxWidth = 1180, .maxLines = 1},
               .colors = {colors::black54}});
    l.add(Text{.origin = {16, y + 50},
               .block = {.text = "dì " + n + " jù: zhè shì dì èr gè wénběn", .font = {.size = 12, .italic = true}},
               .colors = {colors::black54}});
    l.add(Text{.origin = {1232, y + 24}, .block = icon(kMarkRead, 24), .colors = {row % 3 == 0 ? colors::green : colors::grey}});
    l.restore();
    l.fill({16, y + 71, 1248, 1}, colors::black12);
  }
  // Comes after the rows so that the bar and its shadow lie over them.
  l.add(gfx::op::Shadow{.rect = {0, 0, 1280, 56}, .elevation = 4});
  l.fill({0, 0, 1280, 56}, colors::blue);
  l.add(Text{.origin = {16, 16}, .block = icon(kMenu, 24), .colors = {colors::white}});
  l.add(Text{.origin = {72, 16}, .block = {.text = "Grade 1", .font = {.size = 20, .weight = 500}}, .colors = {colors::white}});
  l.add(gfx::op::Shadow{.rect = {1196, 636, 56, 56}, .radius = 28, .elevation = 6});
  // Fills the shadow's box exactly: 1224 minus 28 is 1196 and 664 minus 28 is 636. The icon starts
  // 12, half its size, before the centre.
  l.add(gfx::op::Circle{{1224, 664}, 28, colors::pink});
  l.add(Text{.origin = {1212, 652}, .block = icon(kAdd, 24), .colors = {colors::white}});
  return l;
}

std::vector<ShapingCase> shapingCases() {
  const std::string sentence = "Synchronize Learning Records";
  const std::string longer = "The quick brown fox jumps over the lazy dog and runs far away";
  // Some cases pair up so that a difference points at one setting: latin20 and bold share all but
  // the weight, ellipsis1 and ellipsis2 all but the line limit. The wrapped CJK text has no spaces
  // to break at.
  return {
      {"latin14", {.text = "Lirra", .font = {.size = 14}}},
      {"latin20", {.text = sentence, .font = {.size = 20}}},
      {"bold", {.text = sentence, .font = {.size = 20, .weight = 700}}},
      {"italic", {.text = "Crème brûlée", .font = {.size = 16, .italic = true}}},
      {"icon", icon(kSchool, 24)},
      {"icons", {.text = utf8(kPlay) + utf8(kSync), .font = {.family = gfx::FontFamily::Icons, .size = 18}}},
      {"cjk", {.text = "你好世界", .font = {.size = 20}}},
      {"mixed", {.text = "Hello 世界", .font = {.size = 16}}},
      {"wrapped", {.text = sentence, .font = {.size = 20}, .maxWidth = 150}},
      {"wrappedCjk", {.text = "我们每天学习新的句子和单词", .font = {.size = 16}, .maxWidth = 100}},
      {"centred", {.text = longer, .font = {.size = 14}, .maxWidth = 200, .align = gfx::TextAlign::Center}},
      {"end", {.text = "Lirra", .font = {.size = 14}, .maxWidth = 120, .align = gfx::TextAlign::End}},
      {"ellipsis1", {.text = longer, .font = {.size = 14}, .maxWidth = 150, .maxLines = 1}},
      {"ellipsis2", {.text = longer, .font = {.size = 14}, .maxWidth = 150, .maxLines = 2}},
      {"fits", {.text = "Short", .font = {.size = 14}, .maxWidth = 150, .maxLines = 1}},
      {"paragraphs", {.text = "First line\nSecond line", .font = {.size = 14}}},
      {"empty", {.text = "", .font = {.size = 14}}},
  };
}

std::vector<GraphemeCase> graphemeCases() {
  // The last literal is split before its a, because a hex escape takes in every hex digit after
  // it. For crlf the boundaries are 0, 1, 3 and 4.
  return {
      {"combining", "ae\xcc\x81z你"},
      {"crlf", "a\r\nb"},
      {"flags", "\xf0\x9f\x87\xaf\xf0\x9f\x87\xb5\xf0\x9f\x87\xab\xf0\x9f\x87\xb7x"},
      {"family", "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7!"},
      {"skinTone", "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd" "ok"},
      {"hangulJamo", "\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8\xea\xb0\x80"},
      {"devanagari", "\xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87"},
      {"thai", "\xe0\xb8\x81\xe0\xb9\x88\xe0\xb8\xb2"},
      {"variation", "\xe2\x9d\xa4\xef\xb8\x8f" "a"},
  };
}

}  // namespace plume::reference

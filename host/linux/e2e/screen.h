#pragma once
// What lirra's window shows, read from its pixels by the colours its screens are made of: the
// list screen's rows carry a teal or orange or blue icon at their left, the tapped row's card is
// orange, the drill display is black, the loading text is a short dark line in the middle of a
// white body. No text recognition: colours and places only.

#include <filesystem>
#include <optional>
#include <vector>

#include "testing/x_display.h"

namespace lirra::e2e {

using testing::Image;
using testing::Point;

namespace palette {
constexpr std::uint32_t kBlue = 0x2196F3;
constexpr std::uint32_t kTeal = 0x009688;
constexpr std::uint32_t kOrange = 0xFF9800;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kSnackGrey = 0x323232;
constexpr std::uint32_t kDamageRed = 0x8E1B1B;
}  // namespace palette

// The vertical centres of the list rows' leading icons (teal, orange or blue), top to bottom.
std::vector<int> rowIconCentres(const Image& image);

// The width of the one centred line of dark text that is all the body below the bar holds (the
// loading text, or what stands in its place); nothing when the body shows anything else.
std::optional<int> centredTextWidth(const Image& image);

// Wider than any loading text ("Loading...40"): a sentence stands where the loading text would.
constexpr int kWiderThanLoading = 120;

// The dark line across the foot of the list or of the drill display that says why the last play
// could not be heard, or that the sentence shown has no sound.
bool showsSoundFailureLine(const Image& image);

// The dark red band across the foot of the list that says damage was found in the saved marks
// (with no sound line below it).
bool showsDamageBanner(const Image& image);

// The bar across the top is Material blue.
bool showsBar(const Image& image);

// The drill display: a black window.
bool showsDrill(const Image& image);

// Whether the card of the row whose icon is centred at `y` is orange (the highlighted row).
bool rowHighlighted(const Image& image, int y);

// The centre of the round button in the window's bottom-right corner (the "Random play" button
// of the list screen, the Stop button of the drill display), found by its colour, which the
// pointer resting on the button (where the click before left it) tints a little.
std::optional<Point> bottomRightButton(const Image& image);

// The centre of the drill display's Mark button: its two buttons stand side by side in the
// bottom-right corner, each 56 pixels wide with a margin of 10 all round, so Mark sits one button
// and two margins left of Stop.
std::optional<Point> drillMarkButton(const Image& drill);

// Whether the white pixels inside the square of side `size` centred at `centre` differ: a button's
// white icon changed shape. The tint a press spreads over a button leaves its icon as it was.
bool iconChanged(const Image& a, const Image& b, Point centre, int size);

// Saves the image as a PPM file, for looking at after a failure.
void savePpm(const Image& image, const std::filesystem::path& path);

}  // namespace lirra::e2e

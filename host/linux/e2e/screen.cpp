#include "host/linux/e2e/screen.h"

#include <algorithm>
#include <fstream>

namespace lirra::e2e {
namespace {

// The list rows' leading icons stand in this band at the window's left edge.
constexpr int kIconBandWidth = 80;
// The bar's height in logical pixels; the tests run at scale 1.
constexpr int kBarHeight = 56;
// Corner searched for the round button: it is 56 pixels wide with a margin of 10 to 16.
constexpr int kCorner = 100;
// The height the floating button takes at the foot of the list: its margin, itself and as much
// again; what must be read at the list's foot stands above it.
constexpr int kFloatingButtonRoom = 16 + 56 + 16;

bool isIconColour(std::uint32_t c) { return c == palette::kTeal || c == palette::kOrange || c == palette::kBlue; }

// A button's blue, also under the faint white of the pointer resting on it or pressing it.
bool isButtonBlue(std::uint32_t c) {
  const int r = static_cast<int>(c >> 16 & 0xFF), g = static_cast<int>(c >> 8 & 0xFF), b = static_cast<int>(c & 0xFF);
  return c == palette::kBlue || (r >= 0x21 && r <= 0x48 && g >= 0x96 && g <= 0xAA && b >= 0xF3);
}

bool dark(std::uint32_t c) {
  const int r = static_cast<int>(c >> 16 & 0xFF), g = static_cast<int>(c >> 8 & 0xFF), b = static_cast<int>(c & 0xFF);
  return r + g + b < 3 * 128;
}

}  // namespace

std::vector<int> rowIconCentres(const Image& image) {
  std::vector<int> centres;
  int runStart = -1;
  for (int y = kBarHeight; y <= image.height; ++y) {
    bool icon = false;
    for (int x = 0; y < image.height && x < std::min(kIconBandWidth, image.width) && !icon; ++x) {
      icon = isIconColour(image.at(x, y));
    }
    if (icon && runStart < 0) runStart = y;
    if (!icon && runStart >= 0) {
      centres.push_back((runStart + y - 1) / 2);
      runStart = -1;
    }
  }
  return centres;
}

std::optional<int> centredTextWidth(const Image& image) {
  if (image.width == 0) return std::nullopt;
  int left = image.width, right = -1, top = image.height, bottom = -1;
  for (int y = kBarHeight + 8; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // The floating button keeps its corner whatever the body shows.
      if (x >= image.width - kCorner && y >= image.height - kCorner) continue;
      const std::uint32_t c = image.at(x, y);
      if (isIconColour(c)) return std::nullopt;
      if (!dark(c)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return std::nullopt;
  // One line of body text: at most a few dozen pixels high, and centred (the body's centre lies
  // below the bar).
  const int centreX = (left + right) / 2;
  const int centreY = (top + bottom) / 2;
  const int bodyCentreY = (kBarHeight + image.height) / 2;
  if (bottom - top >= 40 || std::abs(centreX - image.width / 2) >= 20 || std::abs(centreY - bodyCentreY) >= 40) {
    return std::nullopt;
  }
  return right - left + 1;
}

bool showsSoundFailureLine(const Image& image) {
  if (image.width == 0) return false;
  // Across the whole width, at the foot of the list or of the drill display, just above the
  // room of the floating buttons.
  const int y = image.height - kFloatingButtonRoom - 4;
  return image.at(2, y) == palette::kSnackGrey && image.at(image.width / 2, y) == palette::kSnackGrey;
}

bool showsDamageBanner(const Image& image) {
  if (image.width == 0) return false;
  // Across the whole width, just above the room of the floating button, as the sound line.
  const int y = image.height - kFloatingButtonRoom - 4;
  return image.at(2, y) == palette::kDamageRed && image.at(image.width - 3, y) == palette::kDamageRed;
}

bool showsBar(const Image& image) {
  if (image.width == 0 || image.height <= kBarHeight) return false;
  return image.at(image.width / 2, kBarHeight / 2) == palette::kBlue &&
         image.at(image.width - 1, 2) == palette::kBlue;
}

bool showsDrill(const Image& image) {
  if (image.pixels.empty()) return false;
  const auto black = std::count(image.pixels.begin(), image.pixels.end(), palette::kBlack);
  return black * 10 >= static_cast<std::ptrdiff_t>(image.pixels.size()) * 8;
}

bool rowHighlighted(const Image& image, int y) {
  // The card's own colour shows between the icon and the text (which grows on a highlighted row).
  // The pointer rests on the tapped row, whose hover shade darkens the orange a little.
  constexpr int kBetweenIconAndText = 60;
  const std::uint32_t c = image.at(kBetweenIconAndText, y);
  const int r = static_cast<int>(c >> 16 & 0xFF), g = static_cast<int>(c >> 8 & 0xFF), b = static_cast<int>(c & 0xFF);
  return r > 0xD0 && g > 0x70 && g < 0xB0 && b < 0x40;
}

std::optional<Point> bottomRightButton(const Image& image) {
  int left = image.width, right = -1, top = image.height, bottom = -1;
  for (int y = std::max(0, image.height - kCorner); y < image.height; ++y) {
    for (int x = std::max(0, image.width - kCorner); x < image.width; ++x) {
      if (!isButtonBlue(image.at(x, y))) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return std::nullopt;
  return Point{(left + right) / 2, (top + bottom) / 2};
}

bool iconChanged(const Image& a, const Image& b, Point centre, int size) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int y = std::max(0, centre.y - size / 2); y < std::min(a.height, centre.y + size / 2); ++y) {
    for (int x = std::max(0, centre.x - size / 2); x < std::min(a.width, centre.x + size / 2); ++x) {
      if ((a.at(x, y) == palette::kWhite) != (b.at(x, y) == palette::kWhite)) return true;
    }
  }
  return false;
}

void savePpm(const Image& image, const std::filesystem::path& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.width << " " << image.height << "\n255\n";
  for (std::uint32_t c : image.pixels) {
    const char rgb[3] = {static_cast<char>(c >> 16), static_cast<char>(c >> 8), static_cast<char>(c)};
    out.write(rgb, 3);
  }
}

std::optional<Point> drillMarkButton(const Image& drill) {
  constexpr int kButtonPitch = 56 + 2 * 10;
  const auto stop = bottomRightButton(drill);
  if (!stop) return std::nullopt;
  return Point{stop->x - kButtonPitch, stop->y};
}

}  // namespace lirra::e2e

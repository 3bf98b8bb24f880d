/*
 * Parses scale settings from text and picks the first usable one. displayScale collects the
 * environment values and, if needed, the X server's resource text, then leaves the choice to
 * scaleFromSettings, which touches neither and so can be run on plain strings. Each candidate
 * passes through number and usableScale, so an unreadable or out-of-range value counts as unset.
 */
#include "plume/linux/display_scale.h"

#include <X11/Xlib.h>

#include <charconv>
#include <cstdlib>

namespace plume {

namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The whole trimmed text must be a number: "1.5x" and "" both give nothing. from_chars ignores the
// locale, so the decimal separator is always a point.
std::optional<double> number(std::string_view text) {
  text = trim(text);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// from_chars also accepts "nan" and "inf"; both fail these comparisons.
std::optional<double> usableScale(std::optional<double> scale) {
  if (scale && *scale > 0 && *scale <= 8) return scale;
  return std::nullopt;
}

}  // namespace

std::optional<double> xftDpi(std::string_view resources) {
  while (!resources.empty()) {
    const auto end = resources.find('\n');
    const std::string_view line = resources.substr(0, end);
    resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || trim(line.substr(0, colon)) != "Xft.dpi") continue;
    // The first Xft.dpi line decides, even when its value is unreadable; later ones are not tried.
    return number(line.substr(colon + 1));
  }
  return std::nullopt;
}

double scaleFromSettings(const char* lirraScale, const char* gdkScale, std::string_view xResources) {
  for (const char* setting : {lirraScale, gdkScale}) {
    if (setting == nullptr || *setting == '\0') continue;
    if (auto scale = usableScale(number(setting))) return *scale;
  }
  if (auto dpi = xftDpi(xResources)) {
    // 144 dpi gives 144 / 96 = 1.5; 960 dpi would give 10, which is out of range and leaves the
    // scale at 1.
    if (auto scale = usableScale(*dpi / 96.0)) return *scale;
  }
  return 1.0;
}

std::string readXResources() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return {};
  Display* display = XOpenDisplay(name);
  if (display == nullptr) return {};
  const char* resources = XResourceManagerString(display);
  // Copied before the display is closed, because the string belongs to the connection and is freed
  // with it.
  std::string text = resources != nullptr ? resources : "";
  XCloseDisplay(display);
  return text;
}

double displayScale() {
  const char* lirra = std::getenv("LIRRA_SCALE");
  const char* gdk = std::getenv("GDK_SCALE");
  // The X server is asked only when neither setting decides, to spare a connection.
  if (usableScale(number(lirra != nullptr ? lirra : "")) || usableScale(number(gdk != nullptr ? gdk : ""))) {
    return scaleFromSettings(lirra, gdk, {});
  }
  return scaleFromSettings(lirra, gdk, readXResources());
}

}  // namespace plume

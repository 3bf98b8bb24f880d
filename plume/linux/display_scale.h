#pragma once
// How many device pixels make one logical pixel. SDL reports no DPI on X11, so the scale comes
// from the user's settings, in this order: LIRRA_SCALE, GDK_SCALE, the X resource Xft.dpi (96
// being 1), else 1. Values that are not positive numbers up to 8 are ignored.

#include <optional>
#include <string>
#include <string_view>

namespace plume {

// The Xft.dpi value of an X resource database in text form ("Xft.dpi:\t144\n..."), if any.
std::optional<double> xftDpi(std::string_view resources);

// The scale from the settings' raw values (null or empty when unset).
double scaleFromSettings(const char* lirraScale, const char* gdkScale, std::string_view xResources);

// The X server's resource database (the RESOURCE_MANAGER property of the root window) when a
// display is reachable, else "".
std::string readXResources();

// scaleFromSettings with this process's environment and X server.
double displayScale();

}  // namespace plume

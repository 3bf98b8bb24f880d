#pragma once
// The screen orientations an application may prefer (desktop windows record them and do not
// rotate).

#include <cstdint>

namespace sdk {

enum class Orientation : std::uint8_t { PortraitUp, PortraitDown, LandscapeLeft, LandscapeRight };

}  // namespace sdk

#pragma once
// The learner's playback speed, in tenths: from 0.5 to 1.5 in steps of 0.1, kept in "optionBox"
// under "speed" as a double. At 1.0 every clip plays as recorded.

#include <string>

#include "store/value.h"

namespace lirra {

inline constexpr int kSlowestSpeed = 5;
inline constexpr int kNormalSpeed = 10;
inline constexpr int kFastestSpeed = 15;
// The option box's key.
inline constexpr const char* kSpeedKey = "speed";

// How the learner reads a speed: "0.7×".
std::string speedLabel(int tenths);

// The speed a stored value names: one of the steps as a double; anything else (none, another
// type, out of range, between the steps) is 1.0.
int storedSpeed(const tessel::Value& stored);

}  // namespace lirra

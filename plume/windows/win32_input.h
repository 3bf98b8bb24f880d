#pragma once
// Translates the view window's messages into the application's input events: mouse buttons,
// movement, leaving and the wheel, keys, typed text and focus. Positions are divided by the
// scale (device pixels per logical pixel). Sizes are the view window's business.
//
// Typed text arrives as WM_CHAR, one UTF-16 unit per message: the high half of a surrogate pair
// is kept until its low half comes, and the pair is one text event. Control characters are
// keys, not text.

#include <windows.h>

#include <cstdint>
#include <optional>

#include "plume/app_abi.h"

namespace plume::windows {

class InputTranslator {
 public:
  // The input event for a message to window `hwnd`, or nothing for messages that are not input
  // (and for the first half of a surrogate pair).
  std::optional<PlumeInputEvent> translate(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, double scale);

 private:
  std::optional<PlumeInputEvent> text(WPARAM unit);

  wchar_t highSurrogate_ = 0;
};

// The key of a virtual-key code (PlumeKey or a code point), PLUME_KEY_UNKNOWN for keys the
// application does not take.
std::uint32_t keyOf(WPARAM virtualKey);

// The modifier keys held now, as the calling thread's keyboard state tells.
std::uint32_t heldModifiers();

}  // namespace plume::windows

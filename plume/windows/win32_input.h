#pragma once
// Translates the view window's messages into the application's input events: mouse buttons,
// movement, leaving and the wheel, touch and pen, keys, typed text and focus. Positions are
// divided by the scale (device pixels per logical pixel). Sizes are the view window's business.
//
// Touch and pen arrive as pointer messages (WM_POINTER*) and become pointer events with the
// system's pointer id, so that a drag scrolls, a swipe slides a row and a tap taps as with the
// mouse. The toolkit follows one press at a time, so only the primary contact (the first finger
// down) is delivered; the other fingers' messages are taken and dropped. A mouse's pointer
// messages (sent where something in the process turned them on for the mouse) are left alone:
// their default handling makes the mouse messages, which are translated, so nothing comes twice.
//
// Typed text arrives as WM_CHAR, one UTF-16 unit per message: the high half of a surrogate pair
// is kept until its low half comes, and the pair is one text event. Control characters are
// keys, not text.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "plume/app_abi.h"

namespace plume::windows {

// The kind of device behind a pointer id (PT_TOUCH, PT_PEN, PT_MOUSE, ...), or nothing when the
// system cannot tell.
using PointerTypeQuery = std::function<std::optional<POINTER_INPUT_TYPE>(UINT32 pointerId)>;

// GetPointerType, looked up when first needed: Windows 8 and later have it (system_function.h).
std::optional<POINTER_INPUT_TYPE> systemPointerType(UINT32 pointerId);

// Whether a message is one of the pointer messages translatePointer takes.
bool isPointerMessage(UINT message);

class InputTranslator {
 public:
  explicit InputTranslator(PointerTypeQuery pointerTypeOf = systemPointerType)
      : pointerTypeOf_(std::move(pointerTypeOf)) {}

  // The input event for a message to window `hwnd`, or nothing for messages that are not input
  // (and for the first half of a surrogate pair). Pointer messages go to translatePointer.
  std::optional<PlumeInputEvent> translate(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, double scale);

  struct PointerInput {
    // A touch's or a pen's: the window answers it itself. Otherwise the default handling takes it.
    bool touchOrPen = false;
    std::optional<PlumeInputEvent> event;
  };
  // A pointer message (isPointerMessage) to window `hwnd`.
  PointerInput translatePointer(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, double scale);

 private:
  std::optional<PlumeInputEvent> text(WPARAM unit);
  bool isTouchOrPen(UINT32 pointerId) const;

  PointerTypeQuery pointerTypeOf_;
  wchar_t highSurrogate_ = 0;
  // The touch or pen contact whose press was delivered, until it ends, and its button.
  std::optional<UINT32> pressed_;
  int pressedButton_ = 0;
};

// The key of a virtual-key code (PlumeKey or a code point), PLUME_KEY_UNKNOWN for keys the
// application does not take.
std::uint32_t keyOf(WPARAM virtualKey);

// The modifier keys held now, as the calling thread's keyboard state tells.
std::uint32_t heldModifiers();

}  // namespace plume::windows

#include "plume/windows/win32_input.h"

#include <windowsx.h>

#include <chrono>
#include <cstring>

#include "plume/windows/system_function.h"

namespace plume::windows {

namespace {

// One wheel notch (WHEEL_DELTA) scrolls this many logical pixels, as on Linux.
constexpr double kWheelStep = 50;

std::uint64_t nowMicroseconds() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

PlumeInputEvent make(PlumeInputKind kind) {
  PlumeInputEvent event{};
  event.kind = kind;
  event.modifiers = heldModifiers();
  event.time_us = nowMicroseconds();
  return event;
}

PlumeInputEvent pointer(PlumeInputKind kind, LPARAM lparam, double scale, int button = 0) {
  auto event = make(kind);
  event.x = GET_X_LPARAM(lparam) / scale;
  event.y = GET_Y_LPARAM(lparam) / scale;
  event.button = button;
  return event;
}

// An event at a position the message gives on the screen (the wheel's, a touch's, a pen's).
PlumeInputEvent onScreen(PlumeInputKind kind, HWND hwnd, LPARAM lparam, double scale) {
  POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  ScreenToClient(hwnd, &at);
  auto event = make(kind);
  event.x = at.x / scale;
  event.y = at.y / scale;
  return event;
}

// Appends a code point's UTF-8 bytes.
std::size_t putUtf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

}  // namespace

std::uint32_t heldModifiers() {
  std::uint32_t bits = 0;
  if (GetKeyState(VK_SHIFT) < 0) bits |= PLUME_MOD_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) bits |= PLUME_MOD_CTRL;
  if (GetKeyState(VK_MENU) < 0) bits |= PLUME_MOD_ALT;
  if (GetKeyState(VK_LWIN) < 0 || GetKeyState(VK_RWIN) < 0) bits |= PLUME_MOD_META;
  return bits;
}

std::uint32_t keyOf(WPARAM virtualKey) {
  switch (virtualKey) {
    case VK_BACK: return PLUME_KEY_BACKSPACE;
    case VK_DELETE: return PLUME_KEY_DELETE;
    case VK_RETURN: return PLUME_KEY_ENTER;
    case VK_TAB: return PLUME_KEY_TAB;
    case VK_ESCAPE: return PLUME_KEY_ESCAPE;
    case VK_LEFT: return PLUME_KEY_LEFT;
    case VK_RIGHT: return PLUME_KEY_RIGHT;
    case VK_UP: return PLUME_KEY_UP;
    case VK_DOWN: return PLUME_KEY_DOWN;
    case VK_HOME: return PLUME_KEY_HOME;
    case VK_END: return PLUME_KEY_END;
    case VK_PRIOR: return PLUME_KEY_PAGE_UP;
    case VK_NEXT: return PLUME_KEY_PAGE_DOWN;
    case VK_APPS: return PLUME_KEY_MENU;
    case VK_SPACE: return ' ';
    default: break;
  }
  if (virtualKey >= 'A' && virtualKey <= 'Z') return static_cast<std::uint32_t>(virtualKey - 'A' + 'a');
  if (virtualKey >= '0' && virtualKey <= '9') return static_cast<std::uint32_t>(virtualKey);
  // Punctuation as on the unshifted key of the keyboard's layout; the top bit marks a dead key.
  if (virtualKey >= VK_OEM_1 && virtualKey <= VK_OEM_102) {
    const UINT character = MapVirtualKeyW(static_cast<UINT>(virtualKey), MAPVK_VK_TO_CHAR) & 0x7FFFFFFF;
    if (character >= 0x20 && character <= 0xFFFF) {
      // CharLowerW converts a single character given in the low word of its argument.
      const auto lower =
          reinterpret_cast<ULONG_PTR>(CharLowerW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(character))));
      return static_cast<std::uint32_t>(lower & 0xFFFF);
    }
  }
  return PLUME_KEY_UNKNOWN;
}

std::optional<PlumeInputEvent> InputTranslator::text(WPARAM wparam) {
  const auto unit = static_cast<wchar_t>(wparam);
  char32_t c = unit;
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    highSurrogate_ = unit;
    return std::nullopt;
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    // A low half without its high half is not a character.
    if (highSurrogate_ == 0) return std::nullopt;
    c = 0x10000 + ((static_cast<char32_t>(highSurrogate_) - 0xD800) << 10) + (unit - 0xDC00);
  }
  highSurrogate_ = 0;
  if (c < 0x20 || c == 0x7F) return std::nullopt;
  auto event = make(PLUME_INPUT_TEXT);
  event.text[putUtf8(c, event.text)] = '\0';
  return event;
}

std::optional<PlumeInputEvent> InputTranslator::translate(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                                          double scale) {
  switch (message) {
    case WM_LBUTTONDOWN: return pointer(PLUME_INPUT_POINTER_DOWN, lparam, scale, PLUME_BUTTON_PRIMARY);
    case WM_LBUTTONUP: return pointer(PLUME_INPUT_POINTER_UP, lparam, scale, PLUME_BUTTON_PRIMARY);
    case WM_MBUTTONDOWN: return pointer(PLUME_INPUT_POINTER_DOWN, lparam, scale, PLUME_BUTTON_MIDDLE);
    case WM_MBUTTONUP: return pointer(PLUME_INPUT_POINTER_UP, lparam, scale, PLUME_BUTTON_MIDDLE);
    case WM_RBUTTONDOWN: return pointer(PLUME_INPUT_POINTER_DOWN, lparam, scale, PLUME_BUTTON_SECONDARY);
    case WM_RBUTTONUP: return pointer(PLUME_INPUT_POINTER_UP, lparam, scale, PLUME_BUTTON_SECONDARY);
    case WM_MOUSEMOVE: return pointer(PLUME_INPUT_POINTER_MOVE, lparam, scale);
    case WM_MOUSELEAVE: return make(PLUME_INPUT_POINTER_LEAVE);
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
      auto event = onScreen(PLUME_INPUT_WHEEL, hwnd, lparam, scale);
      const double notches = GET_WHEEL_DELTA_WPARAM(wparam) / static_cast<double>(WHEEL_DELTA);
      // A wheel turned away from the user (positive) scrolls back; tilted right, it scrolls on.
      if (message == WM_MOUSEWHEEL) {
        event.dy = -notches * kWheelStep;
      } else {
        event.dx = notches * kWheelStep;
      }
      return event;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
      auto event = make(down ? PLUME_INPUT_KEY_DOWN : PLUME_INPUT_KEY_UP);
      event.key = keyOf(wparam);
      // Bit 30: the key was down before this message, i.e. it repeats.
      event.repeat = down && (lparam & (1 << 30)) != 0;
      if (event.key == PLUME_KEY_UNKNOWN) return std::nullopt;
      return event;
    }
    case WM_CHAR: return text(wparam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      auto event = make(PLUME_INPUT_FOCUS);
      event.focused = message == WM_SETFOCUS;
      return event;
    }
    default: return std::nullopt;
  }
}

std::optional<POINTER_INPUT_TYPE> systemPointerType(UINT32 pointerId) {
  using GetPointerTypeFunction = BOOL(WINAPI*)(UINT32, POINTER_INPUT_TYPE*);
  static const auto getPointerType = systemFunction<GetPointerTypeFunction>(L"user32.dll", "GetPointerType");
  POINTER_INPUT_TYPE type = PT_POINTER;
  if (getPointerType == nullptr || !getPointerType(pointerId, &type)) return std::nullopt;
  return type;
}

bool isPointerMessage(UINT message) {
  switch (message) {
    case WM_POINTERDOWN:
    case WM_POINTERUPDATE:
    case WM_POINTERUP:
    case WM_POINTERLEAVE:
    case WM_POINTERCAPTURECHANGED: return true;
    default: return false;
  }
}

bool InputTranslator::isTouchOrPen(UINT32 pointerId) const {
  const auto type = pointerTypeOf_ ? pointerTypeOf_(pointerId) : std::nullopt;
  return type && (*type == PT_TOUCH || *type == PT_PEN);
}

InputTranslator::PointerInput InputTranslator::translatePointer(HWND hwnd, UINT message, WPARAM wparam,
                                                                LPARAM lparam, double scale) {
  const UINT32 id = GET_POINTERID_WPARAM(wparam);
  const bool pressed = pressed_ == id;
  // The pressed contact is known to be a touch or a pen; its last messages (a lost capture) may
  // come when the system no longer knows the pointer.
  if (!pressed && !isTouchOrPen(id)) return {};
  PointerInput input{.touchOrPen = true};
  const bool primary = IS_POINTER_PRIMARY_WPARAM(wparam);
  auto event = [&](PlumeInputKind kind) -> PlumeInputEvent& {
    // Capture changes carry a window, not a position.
    input.event = message == WM_POINTERCAPTURECHANGED ? make(kind) : onScreen(kind, hwnd, lparam, scale);
    input.event->pointer = static_cast<std::int32_t>(id);
    return *input.event;
  };
  switch (message) {
    case WM_POINTERDOWN:
      // A primary contact comes only when no other touches, so a press still recorded is over.
      if (!primary) break;
      pressed_ = id;
      // A pen's barrel button held as it touches asks for what the right mouse button does.
      pressedButton_ = IS_POINTER_SECONDBUTTON_WPARAM(wparam) ? PLUME_BUTTON_SECONDARY : PLUME_BUTTON_PRIMARY;
      event(PLUME_INPUT_POINTER_DOWN).button = pressedButton_;
      break;
    case WM_POINTERUPDATE:
      // The pressed contact moves, or a pen hovers over the window.
      if (pressed || (primary && !pressed_ && !IS_POINTER_INCONTACT_WPARAM(wparam))) {
        event(PLUME_INPUT_POINTER_MOVE);
      }
      break;
    case WM_POINTERUP:
      if (!pressed) break;
      pressed_.reset();
      // A contact the system took for something else (a palm, an edge swipe) taps nothing.
      event(IS_POINTER_CANCELED_WPARAM(wparam) ? PLUME_INPUT_POINTER_CANCEL : PLUME_INPUT_POINTER_UP).button =
          pressedButton_;
      break;
    case WM_POINTERCAPTURECHANGED:
      if (!pressed) break;
      pressed_.reset();
      event(PLUME_INPUT_POINTER_CANCEL).button = pressedButton_;
      break;
    case WM_POINTERLEAVE:
      if (primary) event(PLUME_INPUT_POINTER_LEAVE);
      break;
    default: break;
  }
  return input;
}

}  // namespace plume::windows

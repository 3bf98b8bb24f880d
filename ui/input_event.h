#pragma once
// Input the host delivers to the toolkit, already translated from the platform's events.
// Positions are logical pixels from the top-left corner of the window's content.

#include <cstdint>
#include <string>
#include <variant>

#include "ui/drawing.h"

namespace ui {

enum class PointerPhase : std::uint8_t {
  Down,    // a button was pressed (or a finger touched)
  Move,    // the pointer moved, with or without a button held (hover)
  Up,      // the button was released
  Cancel,  // the platform took the pointer away (for example the window lost it): no tap
  Wheel,   // a scroll wheel or touchpad scroll; see `scroll`
  Leave,   // the pointer left the window (ends hovering)
};

enum class PointerKind : std::uint8_t { Mouse, Touch };

struct PointerEvent {
  PointerPhase phase = PointerPhase::Move;
  Point position;
  PointerKind kind = PointerKind::Mouse;
  // For Down and Up: 1 primary, 2 middle, 3 secondary.
  std::uint8_t button = 1;
  // For Wheel: how far to scroll, in logical pixels; positive y moves towards the end of the
  // content (what a wheel turned towards the user does). One notch is about 50 px.
  Point scroll;
  // Tells simultaneous touches apart; a mouse is pointer 0.
  std::int32_t pointer = 0;
};

enum class KeyCode : std::uint16_t {
  Unknown = 0,
  // Letters and digits carry their upper-case ASCII value, punctuation its own.
  A = 'A', B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0 = '0', Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  BracketLeft = '[',
  BracketRight = ']',
  Backspace = 0x100,
  Delete,
  Enter,
  Escape,
  Tab,
  Space,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  PageUp,
  PageDown,
  Menu,  // the context-menu key
};

enum Modifier : std::uint8_t {
  kShift = 1,
  kControl = 2,
  kAlt = 4,
  kMeta = 8,
};

struct KeyEvent {
  KeyCode key = KeyCode::Unknown;
  bool down = true;  // false: released
  bool repeat = false;
  std::uint8_t modifiers = 0;  // Modifier bits

  bool has(Modifier m) const { return (modifiers & m) != 0; }
};

// Text the user typed, as committed by the platform's input method (UTF-8). A key that
// produces text arrives both as a KeyEvent and as this; shortcuts with Control produce no text.
struct TextInputEvent {
  std::string text;
};

struct WindowFocusEvent {
  bool focused = true;
};

struct WindowMetrics {
  Size size;        // logical pixels
  float scale = 1;  // device pixels per logical pixel

  friend bool operator==(const WindowMetrics&, const WindowMetrics&) = default;
};

struct ResizeEvent {
  WindowMetrics metrics;
};

// The window is closing: the toolkit disposes the application's widget tree (running every
// state's dispose) and draws no more frames.
struct CloseEvent {};

using InputEvent = std::variant<PointerEvent, KeyEvent, TextInputEvent, WindowFocusEvent, ResizeEvent, CloseEvent>;

}  // namespace ui

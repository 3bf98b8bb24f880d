/*
 * Turns one SDL event into one input event, or into nothing when it has no counterpart.
 * translateInput picks the case by event type, make fills in the kind, time and modifiers, and the
 * case adds its own fields, dividing positions and sizes by the scale. Nothing is kept between
 * calls, but some values come from SDL's current state instead of the event, so the result also
 * depends on when the call is made.
 */
#include "plume/linux/sdl_input.h"

#include <cstdint>
#include <cstring>

namespace plume {

namespace {

// One wheel notch scrolls this many logical pixels.
constexpr double kWheelStep = 50;

// Each of SDL's masks covers the left and the right key, so either one sets the bit.
std::uint32_t modifiersOf(std::uint16_t mod) {
  std::uint32_t bits = 0;
  if (mod & KMOD_SHIFT) bits |= PLUME_MOD_SHIFT;
  if (mod & KMOD_CTRL) bits |= PLUME_MOD_CTRL;
  if (mod & KMOD_ALT) bits |= PLUME_MOD_ALT;
  if (mod & KMOD_GUI) bits |= PLUME_MOD_META;
  return bits;
}

// Named keys have to be matched before the default case, because some also have a character code:
// Tab is 9 and would pass through as that code point. In the default case the A key gives 97,
// while F1 carries the scancode bit and gives PLUME_KEY_UNKNOWN.
std::uint32_t keyOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_BACKSPACE: return PLUME_KEY_BACKSPACE;
    case SDLK_DELETE: return PLUME_KEY_DELETE;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return PLUME_KEY_ENTER;
    case SDLK_TAB: return PLUME_KEY_TAB;
    case SDLK_ESCAPE: return PLUME_KEY_ESCAPE;
    case SDLK_LEFT: return PLUME_KEY_LEFT;
    case SDLK_RIGHT: return PLUME_KEY_RIGHT;
    case SDLK_UP: return PLUME_KEY_UP;
    case SDLK_DOWN: return PLUME_KEY_DOWN;
    case SDLK_HOME: return PLUME_KEY_HOME;
    case SDLK_END: return PLUME_KEY_END;
    case SDLK_PAGEUP: return PLUME_KEY_PAGE_UP;
    case SDLK_PAGEDOWN: return PLUME_KEY_PAGE_DOWN;
    case SDLK_APPLICATION:
    case SDLK_MENU: return PLUME_KEY_MENU;
    default:
      // SDL's codes for character keys are their code points.
      if ((key & SDLK_SCANCODE_MASK) == 0 && key > 0 && key < 0x110000) return static_cast<std::uint32_t>(key);
      return PLUME_KEY_UNKNOWN;
  }
}

PlumeInputEvent make(PlumeInputKind kind, std::uint32_t timestamp) {
  PlumeInputEvent event{};
  event.kind = kind;
  // SDL counts milliseconds. Widening before the multiplication matters: 5,000,000 ms times 1000
  // no longer fits in 32 bits.
  event.time_us = static_cast<std::uint64_t>(timestamp) * 1000;
  event.modifiers = modifiersOf(static_cast<std::uint16_t>(SDL_GetModState()));
  return event;
}

}  // namespace

std::optional<PlumeInputEvent> translateInput(const SDL_Event& sdl, double scale) {
  switch (sdl.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // SDL can report a touch as a mouse event too; those copies are dropped here and for motion
      // below.
      if (sdl.button.which == SDL_TOUCH_MOUSEID) return std::nullopt;
      auto event = make(sdl.type == SDL_MOUSEBUTTONDOWN ? PLUME_INPUT_POINTER_DOWN : PLUME_INPUT_POINTER_UP,
                        sdl.button.timestamp);
      // Buttons beyond these three keep SDL's number, so the first side button arrives as 4.
      event.button = sdl.button.button == SDL_BUTTON_LEFT     ? PLUME_BUTTON_PRIMARY
                     : sdl.button.button == SDL_BUTTON_MIDDLE ? PLUME_BUTTON_MIDDLE
                     : sdl.button.button == SDL_BUTTON_RIGHT  ? PLUME_BUTTON_SECONDARY
                                                              : static_cast<int>(sdl.button.button);
      event.x = sdl.button.x / scale;
      event.y = sdl.button.y / scale;
      return event;
    }
    case SDL_MOUSEMOTION: {
      if (sdl.motion.which == SDL_TOUCH_MOUSEID) return std::nullopt;
      auto event = make(PLUME_INPUT_POINTER_MOVE, sdl.motion.timestamp);
      event.x = sdl.motion.x / scale;
      event.y = sdl.motion.y / scale;
      return event;
    }
    case SDL_MOUSEWHEEL: {
      auto event = make(PLUME_INPUT_WHEEL, sdl.wheel.timestamp);
      // A flipped direction means SDL's amounts have the opposite sign, and -1 turns them back.
      // One notch away from the user gives dy -50; the same amount marked as flipped gives 50.
      const double flip = sdl.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
      event.dx = sdl.wheel.preciseX * kWheelStep * flip;
      // SDL counts a wheel turned away from the user as positive; that scrolls back.
      event.dy = -sdl.wheel.preciseY * kWheelStep * flip;
      int x = 0;
      int y = 0;
      SDL_GetMouseState(&x, &y);
      event.x = x / scale;
      event.y = y / scale;
      return event;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      auto event = make(sdl.type == SDL_KEYDOWN ? PLUME_INPUT_KEY_DOWN : PLUME_INPUT_KEY_UP, sdl.key.timestamp);
      event.key = keyOf(sdl.key.keysym.sym);
      // Replaces what make read from the keyboard's current state, which may have moved on while
      // this event waited in the queue.
      event.modifiers = modifiersOf(sdl.key.keysym.mod);
      event.repeat = sdl.key.repeat != 0;
      if (event.key == PLUME_KEY_UNKNOWN) return std::nullopt;
      return event;
    }
    case SDL_TEXTINPUT: {
      auto event = make(PLUME_INPUT_TEXT, sdl.text.timestamp);
      // The copy below takes SDL's whole array whatever the text's length, so the destination must
      // be at least as large.
      static_assert(sizeof(event.text) >= sizeof(sdl.text.text));
      std::memcpy(event.text, sdl.text.text, sizeof(sdl.text.text));
      event.text[sizeof(event.text) - 1] = '\0';
      return event;
    }
    case SDL_WINDOWEVENT:
      switch (sdl.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST: {
          auto event = make(PLUME_INPUT_FOCUS, sdl.window.timestamp);
          event.focused = sdl.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
          return event;
        }
        case SDL_WINDOWEVENT_LEAVE:
          return make(PLUME_INPUT_POINTER_LEAVE, sdl.window.timestamp);
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          auto event = make(PLUME_INPUT_RESIZE, sdl.window.timestamp);
          // At scale 1.5, a window 1500 device pixels wide is reported as 1000 logical pixels.
          event.width = sdl.window.data1 / scale;
          event.height = sdl.window.data2 / scale;
          event.scale = scale;
          return event;
        }
        default:
          return std::nullopt;
      }
    default:
      return std::nullopt;
  }
}

}  // namespace plume

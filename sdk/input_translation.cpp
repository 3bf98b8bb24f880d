/*
 * Converts the engine's flat input record into the toolkit's typed event, at most one event per
 * record and with no state kept between calls. The record's kind selects the event, and small
 * helpers translate pointer fields, key codes and modifier bits. An empty result means there is
 * nothing to deliver: an unknown kind, a key without a mapping or a text event without text.
 */
#include "sdk/input_translation.h"

namespace sdk {

namespace {

// Translates flag by flag, so the engine's bit layout need not match the toolkit's; bits not
// tested here are dropped.
std::uint8_t modifiersOf(std::uint32_t bits) {
  std::uint8_t modifiers = 0;
  if (bits & PLUME_MOD_SHIFT) modifiers |= ui::kShift;
  if (bits & PLUME_MOD_CTRL) modifiers |= ui::kControl;
  if (bits & PLUME_MOD_ALT) modifiers |= ui::kAlt;
  if (bits & PLUME_MOD_META) modifiers |= ui::kMeta;
  return modifiers;
}

// Letters and digits are cast straight to KeyCode, which relies on its values for them being the
// ASCII codes of capitals and digits. Both cases of a letter give one key: 'm' is 109, and 109 -
// 97 + 65 = 77, which is 'M'. Shift therefore shows only in the modifiers.
ui::KeyCode keyOf(std::uint32_t key) {
  if (key >= 'a' && key <= 'z') return static_cast<ui::KeyCode>(key - 'a' + 'A');
  if (key >= 'A' && key <= 'Z') return static_cast<ui::KeyCode>(key);
  if (key >= '0' && key <= '9') return static_cast<ui::KeyCode>(key);
  switch (key) {
    case ' ': return ui::KeyCode::Space;
    case '[': return ui::KeyCode::BracketLeft;
    case ']': return ui::KeyCode::BracketRight;
    case PLUME_KEY_BACKSPACE: return ui::KeyCode::Backspace;
    case PLUME_KEY_DELETE: return ui::KeyCode::Delete;
    case PLUME_KEY_ENTER: return ui::KeyCode::Enter;
    case PLUME_KEY_TAB: return ui::KeyCode::Tab;
    case PLUME_KEY_ESCAPE: return ui::KeyCode::Escape;
    case PLUME_KEY_LEFT: return ui::KeyCode::Left;
    case PLUME_KEY_RIGHT: return ui::KeyCode::Right;
    case PLUME_KEY_UP: return ui::KeyCode::Up;
    case PLUME_KEY_DOWN: return ui::KeyCode::Down;
    case PLUME_KEY_HOME: return ui::KeyCode::Home;
    case PLUME_KEY_END: return ui::KeyCode::End;
    case PLUME_KEY_PAGE_UP: return ui::KeyCode::PageUp;
    case PLUME_KEY_PAGE_DOWN: return ui::KeyCode::PageDown;
    case PLUME_KEY_MENU: return ui::KeyCode::Menu;
    default: return ui::KeyCode::Unknown;
  }
}

ui::PointerEvent pointer(const PlumeInputEvent& event, ui::PointerPhase phase) {
  ui::PointerEvent p;
  p.phase = phase;
  p.position = {static_cast<float>(event.x), static_cast<float>(event.y)};
  p.pointer = event.pointer;
  // Pointer id 0 stands for the mouse; other ids are treated as touches.
  p.kind = event.pointer == 0 ? ui::PointerKind::Mouse : ui::PointerKind::Touch;
  // Without a pressed button in the record, the event keeps PointerEvent's own default.
  if (event.button > 0) p.button = static_cast<std::uint8_t>(event.button);
  return p;
}

}  // namespace

std::optional<ui::InputEvent> toInputEvent(const PlumeInputEvent& event) {
  switch (event.kind) {
    case PLUME_INPUT_POINTER_DOWN: return pointer(event, ui::PointerPhase::Down);
    case PLUME_INPUT_POINTER_MOVE: return pointer(event, ui::PointerPhase::Move);
    case PLUME_INPUT_POINTER_UP: return pointer(event, ui::PointerPhase::Up);
    case PLUME_INPUT_POINTER_CANCEL: return pointer(event, ui::PointerPhase::Cancel);
    case PLUME_INPUT_POINTER_LEAVE: return pointer(event, ui::PointerPhase::Leave);
    case PLUME_INPUT_WHEEL: {
      auto p = pointer(event, ui::PointerPhase::Wheel);
      p.scroll = {static_cast<float>(event.dx), static_cast<float>(event.dy)};
      return p;
    }
    case PLUME_INPUT_KEY_DOWN:
    case PLUME_INPUT_KEY_UP: {
      const auto key = keyOf(event.key);
      // Applies to press and release alike, so the view sees neither half of an unmapped key.
      if (key == ui::KeyCode::Unknown) return std::nullopt;
      return ui::KeyEvent{.key = key,
                          .down = event.kind == PLUME_INPUT_KEY_DOWN,
                          .repeat = event.repeat != 0,
                          .modifiers = modifiersOf(event.modifiers)};
    }
    case PLUME_INPUT_TEXT: {
      // The engine zero-terminates; the bound guards against one that does not.
      std::size_t length = 0;
      while (length < sizeof(event.text) && event.text[length] != '\0') ++length;
      if (length == 0) return std::nullopt;
      // The length is passed explicitly because a completely filled array has no terminator to
      // stop at.
      return ui::TextInputEvent{std::string(event.text, length)};
    }
    case PLUME_INPUT_FOCUS: return ui::WindowFocusEvent{event.focused != 0};
    case PLUME_INPUT_RESIZE:
      return ui::ResizeEvent{ui::WindowMetrics{
          {static_cast<float>(event.width), static_cast<float>(event.height)}, static_cast<float>(event.scale)}};
    case PLUME_INPUT_CLOSE: return ui::CloseEvent{};
    default: return std::nullopt;
  }
}

}  // namespace sdk

/*
 * Fills in ABI input events by hand, passes them through toInputEvent and checks which toolkit
 * event type comes back and what it holds. An event the toolkit cannot take must come back as an
 * empty optional, not as a default event.
 */
#include "sdk/input_translation.h"

#include <gtest/gtest.h>

#include <cstring>

namespace sdk {
namespace {

PlumeInputEvent event(PlumeInputKind kind) {
  // The braces zero the whole struct, so a test sets just the fields it cares about and the rest
  // have known values.
  PlumeInputEvent e{};
  e.kind = kind;
  return e;
}

TEST(InputTranslationTest, KeysBecomeToolkitKeysWithModifiers) {
  const struct {
    std::uint32_t key;
    ui::KeyCode expected;
  } cases[] = {
      {'a', ui::KeyCode::A},           {'z', ui::KeyCode::Z},          {'7', ui::KeyCode::Digit7},
      {' ', ui::KeyCode::Space},       {PLUME_KEY_BACKSPACE, ui::KeyCode::Backspace},
      {PLUME_KEY_LEFT, ui::KeyCode::Left}, {PLUME_KEY_MENU, ui::KeyCode::Menu}, {PLUME_KEY_ENTER, ui::KeyCode::Enter},
      {'[', ui::KeyCode::BracketLeft}, {']', ui::KeyCode::BracketRight},
  };
  for (const auto& c : cases) {
    auto e = event(PLUME_INPUT_KEY_DOWN);
    e.key = c.key;
    e.modifiers = PLUME_MOD_CTRL | PLUME_MOD_SHIFT;
    const auto input = toInputEvent(e);
    // Must be an ASSERT: the next step dereferences the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(input.has_value()) << c.key;
    const auto& key = std::get<ui::KeyEvent>(*input);
    EXPECT_EQ(key.key, c.expected) << c.key;
    EXPECT_TRUE(key.down);
    EXPECT_TRUE(key.has(ui::kControl));
    EXPECT_TRUE(key.has(ui::kShift));
    // Shows that the modifier bits are mapped one by one, since a bit that was not sent stays
    // unset.
    EXPECT_FALSE(key.has(ui::kAlt));
  }
  auto unknown = event(PLUME_INPUT_KEY_UP);
  unknown.key = 0x20AC;  // a character key the toolkit has no code for
  EXPECT_FALSE(toInputEvent(unknown).has_value());
}

TEST(InputTranslationTest, PointersWheelTextAndResize) {
  auto down = event(PLUME_INPUT_POINTER_DOWN);
  down.x = 10.5;
  down.y = 20;
  down.button = PLUME_BUTTON_SECONDARY;
  const auto pointer = std::get<ui::PointerEvent>(*toInputEvent(down));
  EXPECT_EQ(pointer.phase, ui::PointerPhase::Down);
  EXPECT_EQ(pointer.position, (ui::Point{10.5f, 20}));
  EXPECT_EQ(pointer.button, 3);
  EXPECT_EQ(pointer.kind, ui::PointerKind::Mouse);

  auto wheel = event(PLUME_INPUT_WHEEL);
  wheel.dy = 50;
  EXPECT_EQ(std::get<ui::PointerEvent>(*toInputEvent(wheel)).scroll, (ui::Point{0, 50}));

  auto text = event(PLUME_INPUT_TEXT);
  // Three bytes are copied: the two of the UTF-8 character and the literal's terminating zero,
  // which marks where the text ends.
  std::memcpy(text.text, "\xC3\xA9", 3);
  EXPECT_EQ(std::get<ui::TextInputEvent>(*toInputEvent(text)).text, "\xC3\xA9");
  // A full buffer without a terminator is taken up to its end, never beyond.
  std::memset(text.text, 'x', sizeof(text.text));
  EXPECT_EQ(std::get<ui::TextInputEvent>(*toInputEvent(text)).text.size(), sizeof(text.text));

  auto resize = event(PLUME_INPUT_RESIZE);
  resize.width = 640;
  resize.height = 360;
  resize.scale = 2;
  EXPECT_EQ(std::get<ui::ResizeEvent>(*toInputEvent(resize)).metrics, (ui::WindowMetrics{{640, 360}, 2}));

  // A number outside the known kinds stands for what a newer engine may send.
  EXPECT_FALSE(toInputEvent(event(static_cast<PlumeInputKind>(99))).has_value());
}

}  // namespace
}  // namespace sdk

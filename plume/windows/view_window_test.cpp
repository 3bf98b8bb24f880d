// The view's child window in a real top-level window: the messages the system would send it
// arrive as the application's input events, in logical pixels at 96 and at 144 DPI, touch and pen
// as pointers of their own; adopted onto a monitor of another scale it takes that scale; wakes
// and timers give the platform loop its turns; frames reach the screen through GDI.

#include "plume/windows/view_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/wait_until.h"
#include "testing/win32_test_window.h"

namespace plume::windows {
namespace {

using namespace std::chrono_literals;
using lirra::testing::TestTopLevelWindow;
using lirra::testing::waitUntil;

// Keeps what the view reports. Events pile up until a test clears them, the size and scale fields
// hold the last announcement, and the two counters are never reset, so tests compare running
// totals.
class Recorder final : public ViewWindow::Delegate {
 public:
  void input(const PlumeInputEvent& event) override { events.push_back(event); }
  // Called just before the matching resize event, and also for an empty size, which brings no
  // event.
  void resized(int width, int height, double scale) override {
    pixelWidth = width;
    pixelHeight = height;
    lastScale = scale;
  }
  void turn() override { ++turns; }
  void frameShown() override { ++framesShown; }

  std::vector<PlumeInputEvent> events;
  int pixelWidth = 0;
  int pixelHeight = 0;
  double lastScale = 0;
  int turns = 0;
  int framesShown = 0;
};

// Pointer ids as the system tells their devices apart.
constexpr UINT32 kMousePointer = 1;
// Made-up ids. They travel in the low word of a message's WPARAM, so they must fit in 16 bits.
constexpr UINT32 kFinger = 7;
constexpr UINT32 kSecondFinger = 8;
constexpr UINT32 kPen = 9;

// Stands in for the system's query, since no real device is behind these ids. An id it does not
// list gives nullopt, and the view then leaves the message to the default handling.
std::optional<POINTER_INPUT_TYPE> pointerTypeOf(UINT32 id) {
  switch (id) {
    case kMousePointer: return PT_MOUSE;
    case kFinger:
    case kSecondFinger: return PT_TOUCH;
    case kPen: return PT_PEN;
    default: return std::nullopt;
  }
}

// Keeps the resize events in their order, so that a test can count them whatever other input came
// in between.
std::vector<PlumeInputEvent> resizes(const std::vector<PlumeInputEvent>& events) {
  std::vector<PlumeInputEvent> found;
  for (const auto& event : events) {
    if (event.kind == PLUME_INPUT_RESIZE) found.push_back(event);
  }
  return found;
}

// A view made under the message-only window and then adopted, at its unchanged size of 400 x 300,
// by a real top-level window before each test.
class ViewWindowTest : public testing::Test {
 protected:
  // Adoption can itself announce a size, so the events up to here are dropped. The recorder's
  // other fields keep what adoption left in them.
  void SetUp() override {
    top_.adopt(view_.handle());
    TestTopLevelWindow::pumpMessages();
    recorder_.events.clear();
  }

  // The events one message sent to the view makes.
  std::vector<PlumeInputEvent> send(UINT message, WPARAM wparam, LPARAM lparam) {
    // The view belongs to this thread, so SendMessageW runs its window procedure directly and the
    // events are there when it returns. Events from messages sent during the handling, such as the
    // focus change a click can cause, would be in the list too.
    recorder_.events.clear();
    SendMessageW(view_.handle(), message, wparam, lparam);
    return recorder_.events;
  }

  static LPARAM at(int x, int y) { return MAKELPARAM(x, y); }

  // The order matters: the view holds a reference to the recorder and may call it while its window
  // is made or destroyed, so the recorder is built first and goes last.
  Recorder recorder_;
  TestTopLevelWindow top_{400, 300};
  // Only the pointer query is replaced; the DPI still comes from the system through the default
  // windowDpi.
  ViewWindow view_{recorder_, 400, 300, {.pointerTypeOf = pointerTypeOf}};
};

TEST_F(ViewWindowTest, PointerMessagesArriveInLogicalPixelsAtEachScale) {
  // The first pass sets no DPI and relies on the adopted window being at 96. The second sets 144,
  // a scale of 1.5, at which the client's 400 x 300 pixels become about 266.67 x 200 logical ones.
  for (const UINT dpi : {96u, 144u}) {
    SCOPED_TRACE(dpi);
    const double scale = dpi / 96.0;
    if (dpi != 96) {
      recorder_.events.clear();
      view_.setDpi(dpi);
      ASSERT_EQ(recorder_.events.size(), 1u);
      const PlumeInputEvent& resize = recorder_.events[0];
      EXPECT_EQ(resize.kind, PLUME_INPUT_RESIZE);
      EXPECT_DOUBLE_EQ(resize.width, 400 / scale);
      EXPECT_DOUBLE_EQ(resize.height, 300 / scale);
      EXPECT_DOUBLE_EQ(resize.scale, scale);
    }
    // Wheel messages carry screen coordinates while the other mouse messages carry client ones.
    // Both forms name the same client point, so every row expects 60 / scale and 90 / scale: (60,
    // 90) at 96 DPI, (40, 60) at 144.
    POINT screen{60, 90};
    ClientToScreen(view_.handle(), &screen);
    const LPARAM onScreen = MAKELPARAM(screen.x, screen.y);
    const struct {
      const char* what;
      UINT message;
      WPARAM wparam;
      LPARAM lparam;
      std::uint32_t kind;
      int button;
      // The expected scroll distance, 50 for each notch of 120: a delta of -120 gives dy 50, 60
      // gives -25, and a tilt of 240 gives dx 100 with its sign kept. It is compared undivided, so
      // it is the same at both scales.
      double dx, dy;
    } cases[] = {
        {"move", WM_MOUSEMOVE, 0, at(60, 90), PLUME_INPUT_POINTER_MOVE, 0, 0, 0},
        {"left down", WM_LBUTTONDOWN, MK_LBUTTON, at(60, 90), PLUME_INPUT_POINTER_DOWN, PLUME_BUTTON_PRIMARY, 0, 0},
        {"left up", WM_LBUTTONUP, 0, at(60, 90), PLUME_INPUT_POINTER_UP, PLUME_BUTTON_PRIMARY, 0, 0},
        {"right down", WM_RBUTTONDOWN, MK_RBUTTON, at(60, 90), PLUME_INPUT_POINTER_DOWN, PLUME_BUTTON_SECONDARY, 0, 0},
        {"right up", WM_RBUTTONUP, 0, at(60, 90), PLUME_INPUT_POINTER_UP, PLUME_BUTTON_SECONDARY, 0, 0},
        {"middle down", WM_MBUTTONDOWN, MK_MBUTTON, at(60, 90), PLUME_INPUT_POINTER_DOWN, PLUME_BUTTON_MIDDLE, 0, 0},
        {"middle up", WM_MBUTTONUP, 0, at(60, 90), PLUME_INPUT_POINTER_UP, PLUME_BUTTON_MIDDLE, 0, 0},
        // A wheel turned towards the user (negative) scrolls on; it is placed on the screen.
        {"wheel", WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), onScreen, PLUME_INPUT_WHEEL, 0, 0,
         50},
        {"half a notch back", WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA / 2), onScreen, PLUME_INPUT_WHEEL, 0, 0, -25},
        {"tilted right", WM_MOUSEHWHEEL, MAKEWPARAM(0, 2 * WHEEL_DELTA), onScreen, PLUME_INPUT_WHEEL, 0, 100, 0},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      const auto events = send(c.message, c.wparam, c.lparam);
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].kind, c.kind);
      EXPECT_EQ(events[0].button, c.button);
      EXPECT_DOUBLE_EQ(events[0].x, 60 / scale);
      EXPECT_DOUBLE_EQ(events[0].y, 90 / scale);
      EXPECT_DOUBLE_EQ(events[0].dx, c.dx);
      EXPECT_DOUBLE_EQ(events[0].dy, c.dy);
      // The mouse is pointer 0, while touch and pen events carry the system's pointer id.
      EXPECT_EQ(events[0].pointer, 0);
    }
    // Sent by hand, so the result does not hang on where the real cursor is.
    const auto left = send(WM_MOUSELEAVE, 0, 0);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].kind, PLUME_INPUT_POINTER_LEAVE);
  }
}

TEST_F(ViewWindowTest, TouchAndPenArriveAsPointersOfTheirOwnAndTheMouseOnlyOnce) {
  view_.setDpi(144);
  const double scale = 1.5;
  // Pointer messages are placed on the screen, so each client point is converted before it is
  // packed.
  const auto onScreen = [this](int x, int y) {
    POINT at{x, y};
    ClientToScreen(view_.handle(), &at);
    return MAKELPARAM(at.x, at.y);
  };
  // The WPARAM of a pointer message has the id in its low word and the state flags in its high
  // word.
  const auto flags = [](UINT32 id, WORD bits) { return MAKEWPARAM(static_cast<WORD>(id), bits); };
  // A pen that hovers is in range only; one that touches is in contact as well.
  constexpr WORD kContact = POINTER_MESSAGE_FLAG_INRANGE | POINTER_MESSAGE_FLAG_INCONTACT;
  // Marks the pointer that the view follows. The second finger is sent without it and brings no
  // event, nor does it disturb the first finger's drag.
  constexpr WORD kFirst = POINTER_MESSAGE_FLAG_PRIMARY;
  constexpr std::uint32_t kNoEvent = 0;
  // One after the other, as a hand would make them: the state of the press carries over.
  const struct {
    const char* what;
    UINT message;
    WPARAM wparam;
    int x, y;
    std::uint32_t kind;
    // The button an event names is the one the press began with: the pen lifts with no button flag
    // set and still reports the secondary button. A finger counts as the primary button even
    // without the first-button flag.
    int button;
  } steps[] = {
      {"finger down", WM_POINTERDOWN, flags(kFinger, kFirst | kContact | POINTER_MESSAGE_FLAG_FIRSTBUTTON), 60, 90,
       PLUME_INPUT_POINTER_DOWN, PLUME_BUTTON_PRIMARY},
      {"a second finger down", WM_POINTERDOWN, flags(kSecondFinger, kContact), 200, 90, kNoEvent, 0},
      {"the finger drags", WM_POINTERUPDATE, flags(kFinger, kFirst | kContact), 60, 150, PLUME_INPUT_POINTER_MOVE, 0},
      {"the second finger moves", WM_POINTERUPDATE, flags(kSecondFinger, kContact), 200, 30, kNoEvent, 0},
      {"the second finger lifts", WM_POINTERUP, flags(kSecondFinger, 0), 200, 30, kNoEvent, 0},
      {"the finger lifts", WM_POINTERUP, flags(kFinger, kFirst), 60, 150, PLUME_INPUT_POINTER_UP,
       PLUME_BUTTON_PRIMARY},
      {"and leaves", WM_POINTERLEAVE, flags(kFinger, kFirst), 60, 150, PLUME_INPUT_POINTER_LEAVE, 0},
      {"a pen hovers", WM_POINTERUPDATE, flags(kPen, kFirst | POINTER_MESSAGE_FLAG_INRANGE), 30, 45,
       PLUME_INPUT_POINTER_MOVE, 0},
      {"it touches with its barrel button held", WM_POINTERDOWN,
       flags(kPen, kFirst | kContact | POINTER_MESSAGE_FLAG_SECONDBUTTON), 30, 45, PLUME_INPUT_POINTER_DOWN,
       PLUME_BUTTON_SECONDARY},
      {"and lifts", WM_POINTERUP, flags(kPen, kFirst | POINTER_MESSAGE_FLAG_INRANGE), 30, 45, PLUME_INPUT_POINTER_UP,
       PLUME_BUTTON_SECONDARY},
      {"a finger down again", WM_POINTERDOWN, flags(kFinger, kFirst | kContact), 90, 30, PLUME_INPUT_POINTER_DOWN,
       PLUME_BUTTON_PRIMARY},
      {"the system takes it (a palm)", WM_POINTERUP, flags(kFinger, kFirst | POINTER_MESSAGE_FLAG_CANCELED), 90, 30,
       PLUME_INPUT_POINTER_CANCEL, PLUME_BUTTON_PRIMARY},
      {"and down once more", WM_POINTERDOWN, flags(kFinger, kFirst | kContact), 90, 30, PLUME_INPUT_POINTER_DOWN,
       PLUME_BUTTON_PRIMARY},
      // The mouse's own messages bring the mouse; its pointer messages would bring it twice.
      {"the mouse's pointer message", WM_POINTERDOWN,
       flags(kMousePointer, kFirst | kContact | POINTER_MESSAGE_FLAG_FIRSTBUTTON), 10, 10, kNoEvent, 0},
      {"a pointer the system does not know", WM_POINTERDOWN, flags(42, kFirst | kContact), 10, 10, kNoEvent, 0},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    const auto events = send(step.message, step.wparam, onScreen(step.x, step.y));
    // These rows cover secondary touches, the mouse's duplicate and an unknown id; each must leave
    // the list empty.
    if (step.kind == kNoEvent) {
      EXPECT_TRUE(events.empty());
      continue;
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, step.kind);
    EXPECT_EQ(events[0].pointer, static_cast<std::int32_t>(GET_POINTERID_WPARAM(step.wparam)));
    EXPECT_EQ(events[0].button, step.button);
    // A leave is checked for its kind and pointer but not for a position. For the others, a drag
    // to (60, 150) is expected at (40, 100).
    if (step.kind != PLUME_INPUT_POINTER_LEAVE) {
      EXPECT_DOUBLE_EQ(events[0].x, step.x / scale);
      EXPECT_DOUBLE_EQ(events[0].y, step.y / scale);
    }
  }
  // The window losing the pressed finger (a capture taken elsewhere) cancels the press.
  const auto lost = send(WM_POINTERCAPTURECHANGED, flags(kFinger, kFirst), 0);
  // The press that is cancelled is the one from "and down once more"; the mouse and
  // unknown-pointer rows after it must not have ended it.
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0].kind, PLUME_INPUT_POINTER_CANCEL);
  EXPECT_EQ(lost[0].pointer, static_cast<std::int32_t>(kFinger));
  // Once cancelled, the finger brings no moves even though its flags still say it is in contact.
  EXPECT_TRUE(send(WM_POINTERUPDATE, flags(kFinger, kFirst | kContact), onScreen(95, 30)).empty());
}

TEST_F(ViewWindowTest, KeysAndTypedTextArriveAsTheApplicationTakesThem) {
  // Only a filler: rows without an event are done before the key is compared.
  const std::uint32_t none = PLUME_KEY_UNKNOWN;
  const struct {
    const char* what;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    std::uint32_t kind;  // 0: no event
    // Letters are reported in lower case, so the virtual key 'A' is expected as 'a'.
    std::uint32_t key;
    // Bit 30 of a key message's LPARAM says that the key was already down, which makes the press a
    // repeat.
    int repeat;
    // UTF-8. The rows for the pair depend on their order: 0xD83D is held back until 0xDE00
    // completes U+1F600, four bytes long. The pair is then used up, so the next 0xDE00 stands
    // alone and gives nothing.
    const char* text;
  } cases[] = {
      {"arrow", WM_KEYDOWN, VK_LEFT, 1, PLUME_INPUT_KEY_DOWN, PLUME_KEY_LEFT, 0, ""},
      {"arrow held", WM_KEYDOWN, VK_LEFT, 1 | (1 << 30), PLUME_INPUT_KEY_DOWN, PLUME_KEY_LEFT, 1, ""},
      {"letter up", WM_KEYUP, 'A', 1, PLUME_INPUT_KEY_UP, 'a', 0, ""},
      {"digit", WM_KEYDOWN, '7', 1, PLUME_INPUT_KEY_DOWN, '7', 0, ""},
      {"page down", WM_KEYDOWN, VK_NEXT, 1, PLUME_INPUT_KEY_DOWN, PLUME_KEY_PAGE_DOWN, 0, ""},
      {"enter", WM_KEYUP, VK_RETURN, 1, PLUME_INPUT_KEY_UP, PLUME_KEY_ENTER, 0, ""},
      {"shift alone", WM_KEYDOWN, VK_SHIFT, 1, 0, none, 0, ""},
      {"typed letter", WM_CHAR, 0xE9, 1, PLUME_INPUT_TEXT, 0, 0, "\xC3\xA9"},
      {"high half of a pair", WM_CHAR, 0xD83D, 1, 0, none, 0, ""},
      {"its low half", WM_CHAR, 0xDE00, 1, PLUME_INPUT_TEXT, 0, 0, "\xF0\x9F\x98\x80"},
      {"a low half alone", WM_CHAR, 0xDE00, 1, 0, none, 0, ""},
      {"backspace's character", WM_CHAR, 0x08, 1, 0, none, 0, ""},
      {"control-c's character", WM_CHAR, 0x03, 1, 0, none, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto events = send(c.message, c.wparam, c.lparam);
    if (c.kind == 0) {
      EXPECT_TRUE(events.empty());
      continue;
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, c.kind);
    EXPECT_EQ(events[0].key, c.key);
    EXPECT_EQ(events[0].repeat, c.repeat);
    EXPECT_STREQ(events[0].text, c.text);
    // Holds while no modifier is down in the thread's keyboard state. The "shift alone" row does
    // not change that state, because a message sent directly bypasses it.
    EXPECT_EQ(events[0].modifiers, 0u);
  }
}

TEST_F(ViewWindowTest, HeldModifierKeysComeWithTheEvents) {
  BYTE keys[256];
  ASSERT_TRUE(GetKeyboardState(keys));
  BYTE held[256];
  // Starts from the current state so that only Ctrl and Shift differ.
  std::memcpy(held, keys, sizeof held);
  // The high bit means down. Both the general key and its left variant are set, so that the state
  // is consistent whichever one is asked for.
  held[VK_CONTROL] = held[VK_LCONTROL] = 0x80;
  held[VK_SHIFT] = held[VK_LSHIFT] = 0x80;
  ASSERT_TRUE(SetKeyboardState(held));
  const auto key = send(WM_KEYDOWN, 'C', 1);
  const auto click = send(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL | MK_SHIFT, at(1, 1));
  // With no button left in the WPARAM, this releases the mouse capture that the press took.
  send(WM_LBUTTONUP, MK_CONTROL | MK_SHIFT, at(1, 1));
  // Restored before the checks, because a failing ASSERT leaves the test at once and would leave
  // Ctrl and Shift held for later tests on this thread.
  SetKeyboardState(keys);
  ASSERT_EQ(key.size(), 1u);
  EXPECT_EQ(key[0].key, static_cast<std::uint32_t>('c'));
  EXPECT_EQ(key[0].modifiers, static_cast<std::uint32_t>(PLUME_MOD_CTRL | PLUME_MOD_SHIFT));
  ASSERT_EQ(click.size(), 1u);
  EXPECT_EQ(click[0].modifiers, static_cast<std::uint32_t>(PLUME_MOD_CTRL | PLUME_MOD_SHIFT));
}

TEST_F(ViewWindowTest, FocusAndSizeChangesArrive) {
  // Sent directly, these two do not move the real focus; they only show how the messages are
  // translated.
  const auto lost = send(WM_KILLFOCUS, 0, 0);
  const auto gained = send(WM_SETFOCUS, 0, 0);
  ASSERT_EQ(lost.size(), 1u);
  ASSERT_EQ(gained.size(), 1u);
  EXPECT_EQ(lost[0].kind, PLUME_INPUT_FOCUS);
  EXPECT_EQ(lost[0].focused, 0);
  EXPECT_EQ(gained[0].focused, 1);

  recorder_.events.clear();
  // The size message is sent during the call, so the event is there without pumping.
  MoveWindow(view_.handle(), 0, 0, 300, 150, TRUE);
  ASSERT_EQ(recorder_.events.size(), 1u);
  EXPECT_EQ(recorder_.events[0].kind, PLUME_INPUT_RESIZE);
  EXPECT_DOUBLE_EQ(recorder_.events[0].width, 300);
  EXPECT_DOUBLE_EQ(recorder_.events[0].height, 150);
  EXPECT_DOUBLE_EQ(recorder_.events[0].scale, 1);
  EXPECT_EQ(recorder_.pixelWidth, 300);
  EXPECT_EQ(recorder_.pixelHeight, 150);

  // The same size again is no change; a DPI change rescales the same pixels.
  recorder_.events.clear();
  MoveWindow(view_.handle(), 0, 0, 300, 150, TRUE);
  EXPECT_TRUE(recorder_.events.empty());
  // The window stays 300 x 150 device pixels; at 1.5 that is 200 x 100 logical ones.
  view_.setDpi(144);
  ASSERT_EQ(recorder_.events.size(), 1u);
  EXPECT_DOUBLE_EQ(recorder_.events[0].width, 200);
  EXPECT_DOUBLE_EQ(recorder_.events[0].height, 100);
  EXPECT_DOUBLE_EQ(recorder_.events[0].scale, 1.5);
  EXPECT_DOUBLE_EQ(recorder_.lastScale, 1.5);
}

// Uses no fixture, since it needs its own DPI query and must see the view before it is adopted.
TEST(ViewWindowDpiTest, AdoptedOnAMonitorOfAnotherScaleItTakesThatScale) {
  Recorder recorder;
  TestTopLevelWindow top(400, 300);
  // The system's DPI under the message-only window; inside the top-level window, the DPI of a
  // monitor at 150 %.
  const auto dpiOf = [&top](HWND window) -> UINT { return GetAncestor(window, GA_ROOT) == top.handle() ? 144 : 96; };
  // The query refers to the top-level window and runs as soon as the view's window is being
  // created, so that window has to exist first.
  ViewWindow view(recorder, 400, 300, {.dpiOf = dpiOf});
  EXPECT_DOUBLE_EQ(view.scale(), 1);
  recorder.events.clear();

  // At the size it was made with: the system sends no WM_SIZE.
  top.adopt(view.handle());
  TestTopLevelWindow::pumpMessages();
  EXPECT_DOUBLE_EQ(view.scale(), 1.5);
  const auto announced = resizes(recorder.events);
  // Adoption may reach the view through more than one message, but an unchanged size and DPI is
  // not announced again.
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_DOUBLE_EQ(announced[0].scale, 1.5);
  EXPECT_DOUBLE_EQ(announced[0].width, 400 / 1.5);
  EXPECT_DOUBLE_EQ(announced[0].height, 200);
  EXPECT_EQ(recorder.pixelWidth, 400);
  EXPECT_EQ(recorder.pixelHeight, 300);
  EXPECT_DOUBLE_EQ(recorder.lastScale, 1.5);
}

TEST_F(ViewWindowTest, WakesFromAnyThreadComeAsOneTurnAndTimersBringTurns) {
  // Joined before any message is pumped, so all five wakes precede the turn: the first posts the
  // message, and the other four find it pending and do nothing.
  std::thread([this] {
    for (int i = 0; i < 5; ++i) view_.wake();
  }).join();
  TestTopLevelWindow::pumpMessages();
  EXPECT_EQ(recorder_.turns, 1);

  view_.scheduleTurn(std::chrono::steady_clock::now() + 20ms);
  // The limit is generous for slow machines. Each round sleeps until a message comes or 100 ms
  // pass, then dispatches what is queued, the window timer included.
  EXPECT_TRUE(waitUntil([&] { return recorder_.turns == 2; }, 10s, [] {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    TestTopLevelWindow::pumpMessages();
  }));
  // A deadline already past is a wake.
  view_.scheduleTurn(std::chrono::steady_clock::now() - 1ms);
  // Turns are only given while a message is handled, never inside scheduleTurn(), so even an
  // overdue one needs this pump.
  TestTopLevelWindow::pumpMessages();
  EXPECT_EQ(recorder_.turns, 3);
}

Frame solidFrame(int width, int height, std::uint32_t argb) {
  Frame frame;
  frame.width = width;
  frame.height = height;
  // One 0xAARRGGBB value per pixel, rows without padding, as the view hands them to GDI. The cast
  // makes the product a size_t before it can overflow an int.
  frame.pixels.assign(static_cast<std::size_t>(width) * height, argb);
  return frame;
}

TEST_F(ViewWindowTest, AShownFrameIsOnTheWindowAndWhatItLeavesIsWhite) {
  // show() paints before it returns, so the counter and the pixels can be checked at once. The
  // first frame replaces none.
  EXPECT_FALSE(view_.show(solidFrame(200, 100, 0xFFFF0000)).has_value());
  EXPECT_EQ(recorder_.framesShown, 1);
  HDC dc = GetDC(view_.handle());
  EXPECT_EQ(GetPixel(dc, 10, 10), RGB(255, 0, 0));
  // The frame's last pixel. The next two points lie in the strips it leaves free, to its right and
  // below it.
  EXPECT_EQ(GetPixel(dc, 199, 99), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 300, 50), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 50, 200), RGB(255, 255, 255));

  const auto previous = view_.show(solidFrame(400, 300, 0xFF0000FF));
  ASSERT_TRUE(previous.has_value());
  // The frame handed back is the red one, with its pixels intact.
  EXPECT_EQ(previous->pixels.front(), 0xFFFF0000u);
  EXPECT_EQ(recorder_.framesShown, 2);
  EXPECT_EQ(GetPixel(dc, 300, 200), RGB(0, 0, 255));
  ReleaseDC(view_.handle(), dc);

  // Repainting what was covered shows the same frame again, and is no new frame.
  InvalidateRect(view_.handle(), nullptr, FALSE);
  // Forces the repaint now. The frame was already marked as painted, so frameShown() is not called
  // again.
  UpdateWindow(view_.handle());
  EXPECT_EQ(recorder_.framesShown, 2);
}

}  // namespace
}  // namespace plume::windows

// The host's top-level window with real windows, driven by messages. Run once per DPI of the
// prefix (run_at_dpi.sh sets it and names it in LIRRA_TEST_DPI).

#include "host/windows/win32_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "plume/plume.h"

namespace {

constexpr wchar_t kClassName[] = L"PLUME_RUNNER_WIN32_WINDOW";

bool ClassRegistered() {
  WNDCLASSW info{};
  return ::GetClassInfoW(::GetModuleHandleW(nullptr), kClassName, &info) != 0;
}

bool QuitPosted() {
  MSG quit;
  return ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

RECT WindowRect(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return rect;
}

SIZE ClientSize(HWND window) {
  RECT rect{};
  ::GetClientRect(window, &rect);
  return SIZE{rect.right, rect.bottom};
}

TEST(Win32Window, OpensInLogicalUnitsScaledToTheMonitorTruncatingTowardZero) {
  const UINT dpi = PlumeMonitorDpi(::MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONEAREST));
  if (const char* expected = std::getenv("LIRRA_TEST_DPI")) {
    ASSERT_EQ(dpi, static_cast<UINT>(std::stoul(expected))) << "the prefix's LogPixels did not take";
  }
  struct Case {
    Win32Window::Point origin;
    Win32Window::Size size;
  };
  // The second case's values fall between pixels at 120 and 144 DPI (8.75, 416.25, 499.5...).
  for (const Case& c : {Case{{10, 10}, {1280, 720}}, Case{{7, 7}, {333, 201}}}) {
    Win32Window window;
    ASSERT_TRUE(window.OpenWindow(L"scaled", c.origin, c.size));
    const RECT rect = WindowRect(window.GetHandle());
    const auto scaled = [dpi](int value) { return static_cast<int>(value * (dpi / 96.0)); };
    EXPECT_EQ(rect.left, scaled(c.origin.x)) << dpi;
    EXPECT_EQ(rect.top, scaled(c.origin.y)) << dpi;
    EXPECT_EQ(rect.right - rect.left, scaled(c.size.width)) << dpi;
    EXPECT_EQ(rect.bottom - rect.top, scaled(c.size.height)) << dpi;
  }
}

// The minimum is the client area's, in logical units scaled up to the monitor's DPI; the frame
// of that DPI comes on top. The second case's sides fall between pixels at 120 DPI (416.25,
// 251.25), and round up.
TEST(Win32Window, TheMinimumTrackSizeIsTheScaledMinimumClientAreaAndItsFrame) {
  const DWORD style = WS_OVERLAPPEDWINDOW;
  for (const UINT dpi : {96u, 120u, 144u}) {
    const SIZE frame = Win32Window::MinimumTrackSize({0, 0}, dpi, style, 0);
    EXPECT_GT(frame.cx, 0) << dpi;
    EXPECT_GT(frame.cy, 0) << dpi;
    const SIZE track = Win32Window::MinimumTrackSize({400, 300}, dpi, style, 0);
    EXPECT_EQ(track.cx - frame.cx, static_cast<LONG>(400 * dpi / 96)) << dpi;
    EXPECT_EQ(track.cy - frame.cy, static_cast<LONG>(300 * dpi / 96)) << dpi;
  }
  const SIZE frame = Win32Window::MinimumTrackSize({0, 0}, 120, style, 0);
  const SIZE track = Win32Window::MinimumTrackSize({333, 201}, 120, style, 0);
  EXPECT_EQ(track.cx - frame.cx, 417);
  EXPECT_EQ(track.cy - frame.cy, 252);
}

// Sizing the window below its minimum (here with SetWindowPos, which the default window procedure
// holds to the minimum track size, as it holds the user's dragging of the border) leaves a client
// area of the minimum at the monitor's DPI; larger sizes stay as asked, and without a minimum
// the window goes as small as the system allows.
TEST(Win32Window, HoldsItsClientAreaToTheMinimumAtTheMonitorsDpi) {
  const UINT dpi = PlumeMonitorDpi(::MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONEAREST));
  const auto scaled_up = [dpi](int value) { return static_cast<LONG>((value * dpi + 95) / 96); };
  Win32Window window;
  window.SetMinimumSize({400, 300});
  ASSERT_TRUE(window.OpenWindow(L"minimum", {10, 10}, {640, 480}));
  ::SetWindowPos(window.GetHandle(), nullptr, 0, 0, 50, 40, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(ClientSize(window.GetHandle()).cx, scaled_up(400)) << dpi;
  EXPECT_EQ(ClientSize(window.GetHandle()).cy, scaled_up(300)) << dpi;

  ::SetWindowPos(window.GetHandle(), nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER);
  const RECT rect = WindowRect(window.GetHandle());
  EXPECT_EQ(rect.right - rect.left, 900);
  EXPECT_EQ(rect.bottom - rect.top, 700);

  Win32Window free;
  ASSERT_TRUE(free.OpenWindow(L"no minimum", {10, 10}, {640, 480}));
  ::SetWindowPos(free.GetHandle(), nullptr, 0, 0, 50, 40, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_LT(ClientSize(free.GetHandle()).cx, scaled_up(400));
  EXPECT_LT(ClientSize(free.GetHandle()).cy, scaled_up(300));
}

TEST(Win32Window, TheClassIsUnregisteredOnlyWithTheLastWindowObject) {
  ASSERT_FALSE(ClassRegistered());
  {
    Win32Window first;
    Win32Window second;
    ASSERT_TRUE(first.OpenWindow(L"first", {10, 10}, {200, 100}));
    ASSERT_TRUE(second.OpenWindow(L"second", {30, 30}, {200, 100}));
    EXPECT_TRUE(ClassRegistered());
    first.Destroy();
    EXPECT_TRUE(ClassRegistered());
    // An object that never opened a window still counts while it lives, and not after.
    { Win32Window unopened; }
    EXPECT_TRUE(ClassRegistered());
    ASSERT_TRUE(first.OpenWindow(L"first again", {10, 10}, {200, 100}));
  }
  EXPECT_FALSE(ClassRegistered());
  // And the next window registers it again.
  Win32Window again;
  EXPECT_TRUE(again.OpenWindow(L"again", {10, 10}, {200, 100}));
  EXPECT_TRUE(ClassRegistered());
}

TEST(Win32Window, PostsTheQuitMessageOnDestroyOnlyWhenAsked) {
  for (bool quit_on_destroy : {false, true}) {
    Win32Window window;
    ASSERT_TRUE(window.OpenWindow(L"quit", {10, 10}, {200, 100}));
    window.SetQuitOnDestroy(quit_on_destroy);
    ::DestroyWindow(window.GetHandle());
    EXPECT_EQ(window.GetHandle(), nullptr);
    EXPECT_EQ(QuitPosted(), quit_on_destroy);
  }
}

TEST(Win32Window, TheContentFillsTheClientAreaAndFollowsSizeAndDpiChanges) {
  Win32Window window;
  ASSERT_TRUE(window.OpenWindow(L"content", {10, 10}, {400, 300}));
  HWND content = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, window.GetHandle(),
                                   nullptr, ::GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(content, nullptr);
  window.AttachContent(content);
  const auto fills = [&] {
    const SIZE client = ClientSize(window.GetHandle());
    const SIZE child = ClientSize(content);
    return client.cx == child.cx && client.cy == child.cy;
  };
  EXPECT_TRUE(fills());
  EXPECT_EQ(::GetFocus(), content);

  ::SetWindowPos(window.GetHandle(), nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_TRUE(fills());

  // A DPI change takes the rectangle the system suggests, and the content follows it.
  RECT suggested{40, 50, 40 + 700, 50 + 500};
  ::SendMessageW(window.GetHandle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  const RECT rect = WindowRect(window.GetHandle());
  EXPECT_EQ(rect.left, 40);
  EXPECT_EQ(rect.top, 50);
  EXPECT_EQ(rect.right - rect.left, 700);
  EXPECT_EQ(rect.bottom - rect.top, 500);
  EXPECT_TRUE(fills());
  ::DestroyWindow(content);
}

// A content window that outlives the window (handed back to a message-only parent before the
// window goes, as an engine's view may be) is none of the next window's business: the next
// window's sizes leave it alone.
TEST(Win32Window, ForgetsItsContentWhenTheWindowGoes) {
  Win32Window window;
  ASSERT_TRUE(window.OpenWindow(L"first", {10, 10}, {400, 300}));
  HWND content = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, window.GetHandle(),
                                   nullptr, ::GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(content, nullptr);
  window.AttachContent(content);
  ::SetParent(content, HWND_MESSAGE);
  ::MoveWindow(content, 0, 0, 1, 1, FALSE);
  window.Destroy();
  ASSERT_TRUE(::IsWindow(content));

  ASSERT_TRUE(window.OpenWindow(L"second", {10, 10}, {500, 400}));
  ::SetWindowPos(window.GetHandle(), nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(ClientSize(content).cx, 1);
  EXPECT_EQ(ClientSize(content).cy, 1);
  ::DestroyWindow(content);
}

}  // namespace

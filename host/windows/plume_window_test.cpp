// The main window against a stand-in engine (fake_engine.h): what it asks of the engine, in what
// order, and how the engine's answer to a message decides what the window does with it.

#include "host/windows/plume_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include "host/windows/console_events.h"
#include "host/windows/fake_engine.h"

namespace {

using ::testing::ElementsAre;

class PlumeWindowTest : public ::testing::Test {
 protected:
  PlumeWindowTest() : project(L"data") {
    ResetFakeEngine();
    project.entry_arguments = {"two words", "\xc3\xbc" "ber"};
  }

  lirra::host::EngineProject project;
};

RECT WindowRect(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return rect;
}

TEST_F(PlumeWindowTest, StartsTheEngineAtTheClientSizeAndPutsItsViewIn) {
  PlumeWindow window(project);
  ASSERT_TRUE(window.OpenWindow(L"lirra", {10, 10}, {400, 300}));
  const RECT client = window.ClientArea();
  const std::string size = std::to_string(client.right) + "x" + std::to_string(client.bottom);

  EXPECT_THAT(fake_engine().calls,
              ElementsAre("EngineCreate data\\plume_assets data\\icudtl.dat data\\app.so [two words|\xc3\xbc" "ber]",
                          "ViewControllerCreate " + size, "GetPluginRegistrar AudioPlayerPlugin",
                          "RegisterAudioPlayer"));
  // The view is the child that fills the client area.
  HWND view = fake_engine().view;
  EXPECT_EQ(::GetParent(view), window.GetHandle());
  RECT view_client{};
  ::GetClientRect(view, &view_client);
  EXPECT_EQ(view_client.right, client.right);
  EXPECT_EQ(view_client.bottom, client.bottom);
}

TEST_F(PlumeWindowTest, DestroyingTheWindowDestroysTheViewControllerWhichOwnsTheEngine) {
  PlumeWindow window(project);
  ASSERT_TRUE(window.OpenWindow(L"lirra", {10, 10}, {400, 300}));
  fake_engine().calls.clear();
  window.SetQuitOnDestroy(true);
  ::DestroyWindow(window.GetHandle());
  // The engine went to the view controller: destroying it again would free it twice.
  EXPECT_THAT(fake_engine().calls, ElementsAre("ViewControllerDestroy"));
  EXPECT_EQ(window.GetHandle(), nullptr);
  MSG quit;
  EXPECT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(PlumeWindowTest, AViewControllerThatCannotBeMadeFailsTheWindowWithTheReason) {
  fake_engine().fail_view_controller = true;
  PlumeWindow window(project);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(window.OpenWindow(L"lirra", {10, 10}, {400, 300}));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Failed to create view controller.\n"), std::string::npos) << err;
  // Handed over even on failure: the engine is the engine's to free, and no plug-in registers.
  EXPECT_TRUE(fake_engine().CallsStartingWith("EngineDestroy").empty());
  EXPECT_TRUE(fake_engine().CallsStartingWith("GetPluginRegistrar").empty());
}

// The shutdown reason's calls, as the window makes them: "create <reason>", and "destroy" with
// the engine's calls made before it.
std::vector<std::string> reason_calls;

BOOL WINAPI RecordReasonCreate(HWND, LPCWSTR reason) {
  reason_calls.push_back("create " + std::string(reason, reason + std::wcslen(reason)));
  return TRUE;
}

BOOL WINAPI RecordReasonDestroy(HWND) {
  std::string after;
  for (const std::string& call : fake_engine().calls) after += " " + call;
  reason_calls.push_back("destroy after" + after);
  return TRUE;
}

// Windows ends the process once WM_ENDSESSION returns, with no WM_DESTROY: a session that ends
// closes the window within the message, the engine's drain included, with the reason set while
// it runs; one that goes on (the sign-out was cancelled) changes nothing and clears the reason.
TEST_F(PlumeWindowTest, ASessionThatEndsClosesTheWindowBeforeTheMessageReturns) {
  for (const bool ends : {false, true}) {
    SCOPED_TRACE(ends ? "ends" : "goes on");
    ResetFakeEngine();
    PlumeWindow window(project);
    ASSERT_TRUE(window.OpenWindow(L"lirra", {10, 10}, {400, 300}));
    window.SetQuitOnDestroy(true);
    window.SetShutdownReasonCalls({.create = RecordReasonCreate, .destroy = RecordReasonDestroy});
    reason_calls.clear();
    HWND hwnd = window.GetHandle();
    fake_engine().calls.clear();

    EXPECT_EQ(::SendMessageW(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    EXPECT_THAT(reason_calls, ElementsAre("create Saving your learning marks"));
    ::SendMessageW(hwnd, WM_ENDSESSION, ends, ENDSESSION_LOGOFF);
    if (ends) {
      EXPECT_THAT(fake_engine().calls, ElementsAre("ViewControllerDestroy"));
      EXPECT_EQ(window.GetHandle(), nullptr);
      EXPECT_THAT(reason_calls, ElementsAre("create Saving your learning marks", "destroy after ViewControllerDestroy"));
    } else {
      EXPECT_TRUE(fake_engine().calls.empty());
      EXPECT_TRUE(::IsWindow(hwnd));
      EXPECT_THAT(reason_calls, ElementsAre("create Saving your learning marks", "destroy after"));
    }
    MSG quit;
    EXPECT_EQ(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0, ends);
    window.SetQuitOnDestroy(false);
  }
}

// The message loop until the quit message, or a minute: the last message it took (WM_QUIT, or
// WM_TIMER when the minute was up).
UINT runUntilQuit() {
  const UINT_PTR patience = ::SetTimer(nullptr, 0, 60000, nullptr);
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0)) {
    if (message.message == WM_TIMER && message.wParam == patience) break;
    ::DispatchMessageW(&message);
  }
  ::KillTimer(nullptr, patience);
  return message.message;
}

// A console's close comes on a thread the system makes, and the system ends the process when the
// handler returns: the window closes on its own thread, with the engine's drain, and the handler
// returns only once that close is over.
TEST_F(PlumeWindowTest, TheConsoleClosingClosesTheWindowOnItsOwnThreadBeforeTheHandlerReturns) {
  PlumeWindow window(project);
  ASSERT_TRUE(window.OpenWindow(L"lirra", {10, 10}, {400, 300}));
  window.SetQuitOnDestroy(true);
  fake_engine().calls.clear();
  std::atomic<bool> handler_returned{false};
  std::thread system;
  {
    const CloseOnConsoleEvents console_events(window.GetHandle());
    system = std::thread([&] {
      EXPECT_EQ(CloseOnConsoleEvents::OnConsoleEvent(CTRL_CLOSE_EVENT), TRUE);
      handler_returned = true;
    });
    EXPECT_EQ(runUntilQuit(), static_cast<UINT>(WM_QUIT));
    EXPECT_THAT(fake_engine().calls, ElementsAre("ViewControllerDestroy"));
    EXPECT_EQ(fake_engine().destroyed_on_thread, ::GetCurrentThreadId());
    EXPECT_FALSE(handler_returned);
  }
  system.join();
  EXPECT_TRUE(handler_returned);
  // Once the loop is over, an event takes the system's default way.
  EXPECT_EQ(CloseOnConsoleEvents::OnConsoleEvent(CTRL_C_EVENT), FALSE);
}

// After Ctrl+C and Ctrl+Break the process goes on when the handler returns: the handler returns
// at once, before the window's loop has run, and the close it asked for ends that loop.
TEST_F(PlumeWindowTest, CtrlBreakAsksForTheCloseAndTheHandlerReturnsAtOnce) {
  PlumeWindow window(project);
  ASSERT_TRUE(window.OpenWindow(L"lirra", {10, 10}, {400, 300}));
  window.SetQuitOnDestroy(true);
  fake_engine().calls.clear();
  const CloseOnConsoleEvents console_events(window.GetHandle());
  std::thread system([] { EXPECT_EQ(CloseOnConsoleEvents::OnConsoleEvent(CTRL_BREAK_EVENT), TRUE); });
  system.join();
  EXPECT_TRUE(fake_engine().calls.empty());
  EXPECT_EQ(runUntilQuit(), static_cast<UINT>(WM_QUIT));
  EXPECT_THAT(fake_engine().calls, ElementsAre("ViewControllerDestroy"));
}

// WM_DPICHANGED, which the base answers by moving the window to the suggested rectangle, and
// WM_FONTCHANGE, which the window answers by reloading the engine's fonts: neither happens when
// the engine claims the message.
TEST_F(PlumeWindowTest, TheEngineSeesEveryMessageFirstAndWhatItClaimsGoesNoFurther) {
  struct Case {
    const char* what;
    UINT claimed;
  };
  for (const Case& c : {Case{"unclaimed", 0}, Case{"DPI change claimed", WM_DPICHANGED},
                        Case{"font change claimed", WM_FONTCHANGE}}) {
    SCOPED_TRACE(c.what);
    ResetFakeEngine();
    fake_engine().claimed_message = c.claimed;
    fake_engine().claimed_result = 42;
    PlumeWindow window(project);
    ASSERT_TRUE(window.OpenWindow(L"lirra", {10, 10}, {400, 300}));
    HWND hwnd = window.GetHandle();

    const RECT before = WindowRect(hwnd);
    RECT suggested{50, 60, 50 + 600, 60 + 450};
    const LRESULT dpi_result = ::SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(144, 144),
                                              reinterpret_cast<LPARAM>(&suggested));
    const RECT after = WindowRect(hwnd);
    if (c.claimed == WM_DPICHANGED) {
      EXPECT_EQ(dpi_result, 42);
      EXPECT_EQ(after.left, before.left);
      EXPECT_EQ(after.right - after.left, before.right - before.left);
    } else {
      EXPECT_EQ(dpi_result, 0);
      EXPECT_EQ(after.left, 50);
      EXPECT_EQ(after.top, 60);
      EXPECT_EQ(after.right - after.left, 600);
      EXPECT_EQ(after.bottom - after.top, 450);
    }

    const LRESULT font_result = ::SendMessageW(hwnd, WM_FONTCHANGE, 0, 0);
    EXPECT_EQ(fake_engine().CallsStartingWith("ReloadSystemFonts").size(), c.claimed == WM_FONTCHANGE ? 0u : 1u);
    if (c.claimed == WM_FONTCHANGE) {
      EXPECT_EQ(font_result, 42);
    }
  }
}

}  // namespace

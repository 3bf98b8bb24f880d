// The window of another running instance, found by the class of the view's top-level window and
// brought to the front, among real top-level windows under Wine.

#include "plume/windows/win32_services.h"

#include <gtest/gtest.h>

#include <memory>

#include "testing/win32_test_window.h"

namespace plume::windows {
namespace {

using lirra::testing::TestTopLevelWindow;

// A child window standing for the view, made before any top-level window adopts it.
HWND makeView() {
  return CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

TEST(Win32ServicesTest, ShowsAnotherTopLevelWindowOfItsOwnWindowsClass) {
  Win32Services services;
  const HWND view = makeView();
  ASSERT_NE(view, nullptr);
  services.setClipboardOwner(view);
  TestTopLevelWindow own(200, 100);
  // Not adopted yet: the view has no program's window to go by.
  EXPECT_FALSE(services.showOtherInstance());
  own.adopt(view);
  EXPECT_FALSE(services.showOtherInstance()) << "its own window is no other instance";

  auto other = std::make_unique<TestTopLevelWindow>(200, 100);
  ShowWindow(other->handle(), SW_MINIMIZE);
  SetForegroundWindow(own.handle());
  TestTopLevelWindow::pumpMessages();
  ASSERT_EQ(GetForegroundWindow(), own.handle());
  EXPECT_TRUE(services.showOtherInstance());
  TestTopLevelWindow::pumpMessages();
  EXPECT_EQ(GetForegroundWindow(), other->handle());
  EXPECT_FALSE(IsIconic(other->handle()));

  // A hidden window of the class is no instance the user could be shown.
  ShowWindow(other->handle(), SW_HIDE);
  EXPECT_FALSE(services.showOtherInstance());
  other.reset();
  EXPECT_FALSE(services.showOtherInstance());
}

}  // namespace
}  // namespace plume::windows

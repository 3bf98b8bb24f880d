#pragma once
// A visible top-level window for the Windows tests that need a real one: the engine's view goes
// into it as a child, as into a host's main window. Its messages go to the test's handler first;
// the window keeps its one child filling its client area, and posts the quit message when it is
// destroyed if asked to. Win32; everything on the thread that made it.

#include <windows.h>

#include <functional>
#include <optional>

namespace lirra::testing {

class TestTopLevelWindow {
 public:
  // Answers a message itself (a result) or leaves it to the window (nothing).
  using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

  // A window whose client area is `width` x `height` pixels.
  TestTopLevelWindow(int width, int height, Handler handler = {});
  ~TestTopLevelWindow();
  TestTopLevelWindow(const TestTopLevelWindow&) = delete;
  TestTopLevelWindow& operator=(const TestTopLevelWindow&) = delete;

  HWND handle() const { return hwnd_; }

  // Makes `child` the content: re-parented, filling the client area, focused.
  void adopt(HWND child);

  // With true, destroying the window ends runMessageLoop.
  void setQuitOnDestroy(bool quit) { quitOnDestroy_ = quit; }

  // Dispatches the thread's messages until the quit message.
  static void runMessageLoop();
  // Dispatches the messages waiting now.
  static void pumpMessages();

 private:
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  Handler handler_;
  HWND hwnd_ = nullptr;
  HWND child_ = nullptr;
  bool quitOnDestroy_ = false;
};

}  // namespace lirra::testing

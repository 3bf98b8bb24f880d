// The engine end to end on Windows, through plume_windows.dll's C API as a host uses it: its view
// in a real top-level window, a real application library on the UI thread, a plug-in on the
// platform thread, input posted to the view window, and the reasons a view controller cannot
// be made.

#include <windows.h>
#include <io.h>
#include <fcntl.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "plume/core/echo_plugin_fixture.h"
#include "plume/plume.h"
#include "testing/read_file.h"
#include "testing/wait_until.h"
#include "testing/win32_test_window.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Text written to a stream in text mode ends its lines with CR LF on Windows.
std::string withoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}
using lirra::testing::TestTopLevelWindow;
using lirra::testing::waitUntil;

class EngineTest : public testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("plume_engine_" + std::to_string(std::random_device{}()));
    fs::remove_all(base_);
    fs::create_directories(base_ / "bundle");
    // The interface and icon fonts are enough here (the CJK collections are large).
    fs::create_directories(base_ / "bundle/fonts");
    for (const auto& font : fs::directory_iterator(PLUME_FONTS_DIR)) {
      if (font.path().extension() == ".ttf") fs::copy_file(font.path(), base_ / "bundle/fonts" / font.path().filename());
    }
    std::ofstream(base_ / "bundle/hello.txt") << "hello from the bundle";
    std::ofstream(base_ / "outside.txt") << "secret";
    report_ = base_ / "report.txt";
  }
  void TearDown() override { fs::remove_all(base_); }

  std::string report() const { return fs::exists(report_) ? lirra::testing::readFile(report_) : std::string(); }

  fs::path base_;
  fs::path report_;
};

using plume::testing::EchoPlugin;

TEST_F(EngineTest, RunsTheApplicationInARealWindowAndFinishesItsWorkOnClose) {
  const std::string reportPath = report_.string();
  const char* argv[] = {reportPath.c_str(), "click"};
  // The application library's path is relative: it resolves against the test's own folder.
  PlumeEngineRef engine =
      PlumeEngineCreate((base_ / "bundle").c_str(), L"icudtl.dat", L"engine_test_app.so", 2, argv);
  ASSERT_NE(engine, nullptr);

  // The host's side: its window offers every message to the engine first, and ends the engine
  // while the window is destroyed.
  PlumeViewControllerRef controller = nullptr;
  TestTopLevelWindow top(320, 240, [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) -> std::optional<LRESULT> {
    if (controller == nullptr) return std::nullopt;
    LRESULT result = 0;
    if (PlumeViewControllerHandleTopLevelWindowMessage(controller, hwnd, message, wparam, lparam, &result)) {
      return result;
    }
    if (message == WM_DESTROY) PlumeViewControllerDestroy(std::exchange(controller, nullptr));
    if (message == WM_TIMER) DestroyWindow(hwnd);  // the watchdog below
    return std::nullopt;
  });
  top.setQuitOnDestroy(true);
  controller = PlumeViewControllerCreate(320, 240, engine);
  ASSERT_NE(controller, nullptr);
  HWND view = PlumeViewGetNativeWindow(PlumeViewControllerGetView(controller));
  ASSERT_NE(view, nullptr);

  EchoPlugin plugin;
  PlumePluginRegistrarRef registrar = PlumeEngineGetPluginRegistrar(engine, "test_plugin");
  ASSERT_NE(registrar, nullptr);
  EXPECT_EQ(PlumeEngineGetPluginRegistrar(engine, "test_plugin"), registrar);
  plugin.messenger = PlumePluginRegistrarGetMessenger(registrar);
  PlumeMessengerSetMethodHandler(plugin.messenger, "test_plugin", &EchoPlugin::echo, &plugin);
  top.adopt(view);

  // Once the application is ready for it, the window moves to a monitor of 144 DPI and the user
  // clicks at (30, 40) logical pixels, (45, 60) device pixels.
  double firstFrameMs = -1;
  std::uint64_t framesShown = 0;
  RECT suggested{};
  GetWindowRect(top.handle(), &suggested);
  std::thread user([&] {
    firstFrameMs = PlumeViewControllerWaitForFirstFrame(controller, 60000);
    framesShown = PlumeViewControllerFramesShown(controller);
    waitUntil([&] { return report().find("startup=done") != std::string::npos; }, 60s, 10ms);
    SendMessageW(top.handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    PostMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(45, 60));
    PostMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(45, 60));
  });
  SetTimer(top.handle(), 1, 120000, nullptr);
  // The application closes the window once it has seen the click.
  TestTopLevelWindow::runMessageLoop();
  user.join();
  EXPECT_EQ(controller, nullptr);

  EXPECT_GE(firstFrameMs, 0);
  EXPECT_GE(framesShown, 1u);
  const std::string expectedReport =
      "metrics=320x240\n"
      "argument-count=2\n"
      "asset=hello from the bundle\n"
      "refused=asset path \"../outside.txt\" leaves the bundle\n"
      "event=heard echo:ping\n"
      "reply=echo:ping\n"
      "unrouted=no plug-in handles the channel \"nobody\"\n"
      "clipboard=copied\n"
      "shaped=3\n"
      "measured=yes\n"
      "event=heard echo:sync\n"
      "startup=done\n"
      "click=30,40\n"
      "view=closed\n"
      "close-write=done\n"
      "close=done\n";
  EXPECT_EQ(withoutCarriageReturns(report()), expectedReport);
}

int threadsOfThisProcess() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

TEST_F(EngineTest, AViewControllerThatCannotBeMadeSaysWhyAndLeavesNothing) {
  fs::create_directories(base_ / "no_fonts/fonts");
  // A library without the entry: one of the system's that nothing here has loaded.
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  const fs::path foreign = fs::path(system) / "msimg32.dll";
  ASSERT_EQ(GetModuleHandleW(L"msimg32.dll"), nullptr);
  const struct {
    const char* what;
    fs::path bundle;
    fs::path library;
    int width;
    const char* reason;
  } cases[] = {
      {"no library", base_ / "bundle", "no_such_app.so", 320, "cannot load the application library"},
      {"no entry", base_ / "bundle", foreign, 320, "has no entry PlumeAppMain"},
      {"no fonts", base_ / "no_fonts", "engine_test_app.so", 320, "no font in"},
      {"no size for a window", base_ / "bundle", "engine_test_app.so", 0, "positive size"},
  };
  int threads = -1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlumeEngineRef engine = PlumeEngineCreate(c.bundle.c_str(), L"icudtl.dat", c.library.c_str(), 0, nullptr);
    ASSERT_NE(engine, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlumeViewControllerCreate(c.width, 240, engine), nullptr);
    const std::string said = withoutCarriageReturns(testing::internal::GetCapturedStderr());
    EXPECT_EQ(said.rfind("plume: ", 0), 0u) << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    // Nothing stays: no view window, no library, no thread (counted from the first case on,
    // after the system's own start-up threads).
    EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, L"PlumeViewWindow", nullptr), nullptr);
    EXPECT_EQ(GetModuleHandleW(L"msimg32.dll"), nullptr);
    if (threads < 0) threads = threadsOfThisProcess();
    EXPECT_EQ(threadsOfThisProcess(), threads);
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(PlumeEngineGetPluginRegistrar(nullptr, "AudioPlayerPlugin"), nullptr);
  EXPECT_EQ(withoutCarriageReturns(testing::internal::GetCapturedStderr()),
            "Cannot get plugin registrar on an engine that isn't running; call Run first.\n");
}

TEST(OutputStreamsTest, TheEngineWritesToTheStreamsTheHostOpenedAfterItStarted) {
  const fs::path dir = fs::temp_directory_path() / ("plume_streams_" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  std::ofstream(dir / "closed.txt") << "";
  const int saved = _dup(2);
  // A process without a console has standard error going nowhere: the engine's line fails.
  const int nowhere = _wopen((dir / "closed.txt").c_str(), _O_RDONLY);
  ASSERT_GE(nowhere, 0);
  _dup2(nowhere, 2);
  PlumeEngineGetPluginRegistrar(nullptr, "before");
  // The host opens a console, here a file, and asks the engine to follow.
  const int console = _wopen((dir / "console.txt").c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC, 0600);
  ASSERT_GE(console, 0);
  _dup2(console, 2);
  PlumeResyncOutputStreams();
  PlumeEngineGetPluginRegistrar(nullptr, "after");
  _dup2(saved, 2);
  for (int fd : {nowhere, console, saved}) _close(fd);
  EXPECT_EQ(withoutCarriageReturns(lirra::testing::readFile(dir / "console.txt")),
            "Cannot get plugin registrar on an engine that isn't running; call Run first.\n");
  fs::remove_all(dir);
}

}  // namespace

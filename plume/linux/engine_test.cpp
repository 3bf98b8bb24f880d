// The engine end to end: a real window (SDL's offscreen driver), a real application library on
// the UI thread, a plug-in on the platform thread.

#include <SDL.h>
#include <gtest/gtest.h>

#include <random>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "plume/core/echo_plugin_fixture.h"
#include "plume/plume.h"

namespace {

namespace fs = std::filesystem;

class EngineTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("LIRRA_SCALE", "1", 1);
    base_ = fs::temp_directory_path() / ("plume_engine_" + std::to_string(std::random_device{}()));
    fs::remove_all(base_);
    fs::create_directories(base_ / "bundle");
    fs::create_directory_symlink(PLUME_FONTS_DIR, base_ / "bundle/fonts");
    std::ofstream(base_ / "bundle/hello.txt") << "hello from the bundle";
    std::ofstream(base_ / "outside.txt") << "secret";
    report_ = base_ / "report.txt";
  }
  void TearDown() override { fs::remove_all(base_); }

  std::string report() const {
    std::ifstream in(report_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path base_;
  fs::path report_;
};

using plume::testing::EchoPlugin;

TEST_F(EngineTest, RunsTheApplicationAndFinishesItsWorkOnClose) {
  const std::string reportPath = report_.string();
  const char* argv[] = {reportPath.c_str()};
  // The application library's path is relative: it resolves against the test's own directory.
  PlumeEngineRef engine =
      PlumeEngineCreate((base_ / "bundle").c_str(), "icudtl.dat", "engine_test_app.so", 1, argv);
  ASSERT_NE(engine, nullptr);
  PlumeViewControllerRef controller = PlumeViewControllerCreate(320, 240, engine);
  ASSERT_NE(controller, nullptr);
  ASSERT_NE(PlumeViewGetNativeWindow(PlumeViewControllerGetView(controller)), nullptr);

  EchoPlugin plugin;
  PlumePluginRegistrarRef registrar = PlumeEngineGetPluginRegistrar(engine, "test_plugin");
  ASSERT_NE(registrar, nullptr);
  EXPECT_EQ(PlumeEngineGetPluginRegistrar(engine, "test_plugin"), registrar);
  plugin.messenger = PlumePluginRegistrarGetMessenger(registrar);
  PlumeMessengerSetMethodHandler(plugin.messenger, "test_plugin", &EchoPlugin::echo, &plugin);

  // The application closes its own window once it has made its calls.
  EXPECT_EQ(PlumeViewControllerRunLoop(controller), 0);
  EXPECT_GE(PlumeViewControllerFirstFrameMilliseconds(controller), 0);
  PlumeViewControllerDestroy(controller);

  const std::string expectedReport =
      "metrics=320x240\n"
      "argument-count=1\n"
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
      "view=closed\n"
      "close-write=done\n"
      "close=done\n";
  EXPECT_EQ(report(), expectedReport);
}

// The view's minimum size is in logical pixels: at a scale of 1.5 a minimum of 301 x 200 holds
// the window to 452 x 300 device pixels (451.5 rounds up), and the 320 x 240 window grows to it
// at once.
TEST_F(EngineTest, TheMinimumSizeIsInLogicalPixelsScaledByTheDisplay) {
  setenv("LIRRA_SCALE", "1.5", 1);
  const std::string reportPath = report_.string();
  const char* argv[] = {reportPath.c_str()};
  PlumeEngineRef engine =
      PlumeEngineCreate((base_ / "bundle").c_str(), "icudtl.dat", "engine_test_app.so", 1, argv);
  ASSERT_NE(engine, nullptr);
  PlumeViewControllerRef controller = PlumeViewControllerCreate(320, 240, engine);
  ASSERT_NE(controller, nullptr);
  PlumeViewRef view = PlumeViewControllerGetView(controller);
  auto* window = static_cast<SDL_Window*>(PlumeViewGetNativeWindow(view));

  PlumeViewSetMinimumSize(view, 301, 200);
  int width = 0;
  int height = 0;
  SDL_GetWindowMinimumSize(window, &width, &height);
  EXPECT_EQ(width, 452);
  EXPECT_EQ(height, 300);
  SDL_GetWindowSize(window, &width, &height);
  EXPECT_EQ(width, 452);
  EXPECT_EQ(height, 300);
  SDL_SetWindowSize(window, 100, 100);
  SDL_GetWindowSize(window, &width, &height);
  EXPECT_EQ(width, 452);
  EXPECT_EQ(height, 300);
  SDL_SetWindowSize(window, 800, 600);
  SDL_GetWindowSize(window, &width, &height);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);

  // The application makes its calls (one of them to the plug-in), then closes its window.
  EchoPlugin plugin;
  plugin.messenger = PlumePluginRegistrarGetMessenger(PlumeEngineGetPluginRegistrar(engine, "test_plugin"));
  PlumeMessengerSetMethodHandler(plugin.messenger, "test_plugin", &EchoPlugin::echo, &plugin);
  EXPECT_EQ(PlumeViewControllerRunLoop(controller), 0);
  PlumeViewControllerDestroy(controller);
}

TEST_F(EngineTest, AViewControllerThatCannotStartReportsNull) {
  // A library that is missing, and one without the entry (the engine itself).
  for (const char* library : {"no_such_app.so", "libplume_linux.so"}) {
    SCOPED_TRACE(library);
    const fs::path path = fs::path(library) == "libplume_linux.so" ? fs::path(PLUME_ENGINE_LIBRARY) : fs::path(library);
    PlumeEngineRef engine = PlumeEngineCreate((base_ / "bundle").c_str(), "icudtl.dat", path.c_str(), 0, nullptr);
    ASSERT_NE(engine, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlumeViewControllerCreate(320, 240, engine), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("plume:"), std::string::npos);
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(PlumeEngineGetPluginRegistrar(nullptr, "audio_player"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Cannot get plugin registrar on an engine that isn't running; call Run first.\n");
}

}  // namespace

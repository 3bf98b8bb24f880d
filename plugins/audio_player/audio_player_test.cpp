// The audio player plug-in end to end: an application library calls AudioPlayer, the engine
// carries the calls to the native plug-in, SDL_mixer decodes real MP3 clips and plays them on
// SDL's dummy audio driver, which consumes them at the real pace.

#include <gtest/gtest.h>

#include <random>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "audio_player/audio_player_plugin.h"
#include "plume/plume.h"

namespace {

namespace fs = std::filesystem;

TEST(AudioPlayerTest, PlaysRealClipsAndCompletesOnlyThoseThatPlayToTheirEnd) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const fs::path base = fs::temp_directory_path() / ("audio_player_test_" + std::to_string(std::random_device{}()));
  fs::remove_all(base);
  fs::create_directories(base / "bundle/assets");
  fs::create_directory_symlink(PLUME_FONTS_DIR, base / "bundle/fonts");
  for (const char* clip : {"split.mp3", "space.mp3"}) {
    fs::copy_file(fs::path(LIRRA_ASSETS_DIR) / clip, base / "bundle/assets" / clip);
  }
  const std::string report = (base / "report.txt").string();
  const char* argv[] = {report.c_str()};

  PlumeEngineRef engine =
      PlumeEngineCreate((base / "bundle").c_str(), "icudtl.dat", "audio_player_test_app.so", 1, argv);
  ASSERT_NE(engine, nullptr);
  PlumeViewControllerRef controller = PlumeViewControllerCreate(200, 100, engine);
  ASSERT_NE(controller, nullptr);
  AudioPlayerPluginRegisterWithRegistrar(PlumeEngineGetPluginRegistrar(engine, AUDIO_PLAYER_PLUGIN_NAME));
  EXPECT_EQ(PlumeViewControllerRunLoop(controller), 0);
  PlumeViewControllerDestroy(controller);

  std::ifstream in(report);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "missing=asset \"assets/missing.mp3\" not found in the bundle\n"
            "idempotent=ok\n"
            "completed\n"
            "first=done\n"
            "stopped\n"
            "completed\n"
            "completions=2\n");
  fs::remove_all(base);
}

}  // namespace

// plume_run: runs an application library in a window through the engine, as a host would.
//
//   plume_run APP_LIBRARY [--title TITLE] [--size WIDTHxHEIGHT] [-- ARGUMENTS...]
//
// The library path, like the bundle "data/plume_assets", is relative to this program's folder
// unless absolute. The audio player plug-in is registered. Once the first frame is on screen the
// program prints "plume_run: first frame after N ms" (tools wait for that line); it ends when the
// window closes (SIGTERM or SIGINT close it too).

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "audio_player/audio_player_plugin.h"
#include "host/runner/run_options.h"
#include "plume/plume.h"

int main(int argc, char** argv) {
  const auto options = lirra::runner::parseRunOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options) return 2;
  std::vector<const char*> arguments;
  for (const std::string& argument : options->arguments) arguments.push_back(argument.c_str());

  PlumeEngineRef engine = PlumeEngineCreate("data/plume_assets", "data/icudtl.dat", options->library.c_str(),
                                            static_cast<int32_t>(arguments.size()),
                                            arguments.empty() ? nullptr : arguments.data());
  if (engine == nullptr) return 1;
  PlumeViewControllerRef controller = PlumeViewControllerCreate(options->width, options->height, engine);
  if (controller == nullptr) {
    std::fputs("Failed to create view controller.\n", stderr);
    return 1;
  }
  PlumeViewSetTitle(PlumeViewControllerGetView(controller), options->title.c_str());
  AudioPlayerPluginRegisterWithRegistrar(PlumeEngineGetPluginRegistrar(engine, AUDIO_PLAYER_PLUGIN_NAME));

  std::thread announce([controller] {
    const double ms = PlumeViewControllerWaitForFirstFrame(controller, 60000);
    if (ms >= 0) {
      std::printf("plume_run: first frame after %.1f ms\n", ms);
      std::fflush(stdout);
    }
  });
  const int result = PlumeViewControllerRunLoop(controller);
  announce.join();
  PlumeViewControllerDestroy(controller);
  return result;
}

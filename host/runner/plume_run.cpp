// plume_run: runs an application library in a window through the engine, as a host would.
//
//   plume_run APP_LIBRARY [--title TITLE] [--size WIDTHxHEIGHT] [-- ARGUMENTS...]
//
// The library path, like the bundle "data/plume_assets", is relative to this program's folder
// unless absolute. The audio player plug-in is registered. Once the first frame is on screen the
// program prints "plume_run: first frame after N ms" (tools wait for that line); it ends when the
// window closes (SIGTERM or SIGINT close it too).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audio_player/audio_player_plugin.h"
#include "plume/plume.h"

namespace {

int usage() {
  std::fputs("usage: plume_run APP_LIBRARY [--title TITLE] [--size WIDTHxHEIGHT] [-- ARGUMENTS...]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string library = argv[1];
  std::string title = "Lirra";
  int width = 1280;
  int height = 720;
  std::vector<const char*> arguments;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--title" && i + 1 < argc) {
      title = argv[++i];
    } else if (option == "--size" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) return usage();
    } else if (option == "--") {
      for (++i; i < argc; ++i) arguments.push_back(argv[i]);
    } else {
      return usage();
    }
  }

  PlumeEngineRef engine = PlumeEngineCreate("data/plume_assets", "data/icudtl.dat", library.c_str(),
                                            static_cast<int32_t>(arguments.size()),
                                            arguments.empty() ? nullptr : arguments.data());
  if (engine == nullptr) return 1;
  PlumeViewControllerRef controller = PlumeViewControllerCreate(width, height, engine);
  if (controller == nullptr) {
    std::fputs("Failed to create view controller.\n", stderr);
    return 1;
  }
  PlumeViewSetTitle(PlumeViewControllerGetView(controller), title.c_str());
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

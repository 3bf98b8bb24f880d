// lirra: the Linux host. It starts the engine on the project in "data" beside the executable,
// passes its arguments on to the application, registers the audio player plug-in and runs
// until the window closes.
//
// SIGTERM and SIGINT end it as a window close does: the engine's window layer turns both into
// its quit event, so the application is disposed and every box is closed before the exit.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio_player/audio_player_plugin.h"
#include "plume/plume.h"

namespace {

constexpr const char* kVersion = "1.0.1+2";
constexpr const char* kTitle = "lirra";
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr char kSeparator = '/';

// The start-up description of the engine: three paths relative to the executable's folder and
// the application's arguments.
struct EngineProject {
  explicit EngineProject(const std::string& folder)
      : assetsPath(folder + kSeparator + "plume_assets"),
        icuDataPath(folder + kSeparator + "icudtl.dat"),
        appLibraryPath(folder + kSeparator + "app.so") {}
  std::string assetsPath;
  std::string icuDataPath;
  std::string appLibraryPath;
  std::vector<std::string> entryArguments;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\n", kVersion);
    return 0;
  }
  EngineProject project("data");
  project.entryArguments.assign(argv + 1, argv + argc);
  std::vector<const char*> arguments;
  for (const std::string& argument : project.entryArguments) arguments.push_back(argument.c_str());

  PlumeEngineRef engine =
      PlumeEngineCreate(project.assetsPath.c_str(), project.icuDataPath.c_str(), project.appLibraryPath.c_str(),
                        static_cast<int32_t>(arguments.size()), arguments.empty() ? nullptr : arguments.data());
  PlumeViewControllerRef controller = engine == nullptr ? nullptr : PlumeViewControllerCreate(kWidth, kHeight, engine);
  if (controller == nullptr) {
    std::fputs("Failed to create view controller.\n", stderr);
    return 1;
  }
  PlumeViewSetTitle(PlumeViewControllerGetView(controller), kTitle);
  AudioPlayerPluginRegisterWithRegistrar(PlumeEngineGetPluginRegistrar(engine, AUDIO_PLAYER_PLUGIN_NAME));
  PlumeViewControllerRunLoop(controller);
  PlumeViewControllerDestroy(controller);
  return 0;
}

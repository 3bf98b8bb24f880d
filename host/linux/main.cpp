// lirra: the Linux host. It starts the engine on the project in "data" beside the executable,
// passes its arguments on to the application, registers the audio player plug-in and runs
// until the window closes. --version and --help print and exit without opening a window.
//
// SIGTERM and SIGINT end it as a window close does: the engine's window layer turns both into
// its quit event, so the application is disposed and every box is closed before the exit.

#include <cstdio>
#include <cstring>

#include "audio_player/audio_player_plugin.h"
#include "host/common/engine_project.h"
#include "host/common/version.h"
#include "lirra/key_help.inc"
#include "plume/plume.h"

namespace {

constexpr const char* kTitle = "lirra";
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

constexpr const char* kHelp =
    "lirra " LIRRA_VERSION_TEXT ": learn example sentences by ear.\n"
    "\n"
    "Usage: lirra [--help | --version]\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "Other arguments are handed to the application.\n"
    "\n"
    "Lirra lists a grade's example sentences, plays one when you click it, and runs a\n"
    "listening drill of up to 100 random sentences. It keeps your marks (remembered or new)\n"
    "in box files (listbox.tessel, listbox1.tessel, optionbox.tessel) in your documents\n"
    "folder: XDG_DOCUMENTS_DIR of ~/.config/user-dirs.dirs, else ~/Documents. To move your\n"
    "marks to another installation, use Synchronize. The clips play at the speed you set\n"
    "with the keys below, from 0.5x to 1.5x with their pitch kept; it is kept as well.\n"
    "\n"
    "Keys:\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\n", LIRRA_VERSION_TEXT);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kHelp, stdout);
    std::fputs(kLirraKeyHelp, stdout);
    return 0;
  }
  lirra::host::EngineProject project(lirra::host::kProjectFolder);
  project.entry_arguments.assign(argv + 1, argv + argc);
  PlumeEngineRef engine = lirra::host::CreateEngine(project);
  PlumeViewControllerRef controller = engine == nullptr ? nullptr : PlumeViewControllerCreate(kWidth, kHeight, engine);
  if (controller == nullptr) {
    std::fputs("Failed to create view controller.\n", stderr);
    return 1;
  }
  PlumeViewRef view = PlumeViewControllerGetView(controller);
  PlumeViewSetTitle(view, kTitle);
  // The smallest window at which every screen still reads (the build's, see CMakeLists.txt).
  PlumeViewSetMinimumSize(view, LIRRA_MINIMUM_WINDOW_WIDTH, LIRRA_MINIMUM_WINDOW_HEIGHT);
  AudioPlayerPluginRegisterWithRegistrar(PlumeEngineGetPluginRegistrar(engine, AUDIO_PLAYER_PLUGIN_NAME));
  PlumeViewControllerRunLoop(controller);
  PlumeViewControllerDestroy(controller);
  return 0;
}

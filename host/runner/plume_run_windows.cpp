// plume_run.exe: runs an application library in a window through plume_windows.dll, as
// lirra.exe runs data\app.so: a top-level window (the host's Win32Window) holding the engine's
// view as its child, the audio player plug-in registered, the thread's message loop.
//
//   plume_run APP_LIBRARY [--title TITLE] [--size WIDTHxHEIGHT] [-- ARGUMENTS...]
//
// The library path, like the bundle "data\plume_assets", is relative to this program's folder
// unless absolute; the size is in logical pixels. A console program, so that tools read its
// "plume_run: first frame after N ms" line; it ends when its window is closed.

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio_player/audio_player_plugin.h"
#include "host/common/engine_project.h"
#include "host/runner/run_options.h"
#include "host/windows/utils.h"
#include "host/windows/win32_window.h"
#include "plume/plume.h"

namespace {

// The host's window with the engine's view inside, as lirra.exe's main window, for any library.
class RunnerWindow final : public Win32Window {
 public:
  explicit RunnerWindow(lirra::host::EngineProject project) : project_(std::move(project)) {}
  ~RunnerWindow() override { Destroy(); }

  PlumeViewControllerRef controller() const { return controller_; }

 protected:
  bool OnCreate() override {
    const RECT client = ClientArea();
    PlumeEngineRef engine = lirra::host::CreateEngine(project_);
    if (engine == nullptr) return false;
    controller_ = PlumeViewControllerCreate(client.right - client.left, client.bottom - client.top, engine);
    if (controller_ == nullptr) {
      std::fputs("Failed to create view controller.\n", stderr);
      return false;
    }
    AudioPlayerPluginRegisterWithRegistrar(PlumeEngineGetPluginRegistrar(engine, AUDIO_PLAYER_PLUGIN_NAME));
    AttachContent(PlumeViewGetNativeWindow(PlumeViewControllerGetView(controller_)));
    return true;
  }

  LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept override {
    if (controller_ != nullptr) {
      LRESULT result = 0;
      if (PlumeViewControllerHandleTopLevelWindowMessage(controller_, hwnd, message, wparam, lparam, &result)) {
        return result;
      }
    }
    return Win32Window::HandleMessage(hwnd, message, wparam, lparam);
  }

  void OnDestroy() override {
    if (controller_ != nullptr) PlumeViewControllerDestroy(std::exchange(controller_, nullptr));
  }

 private:
  lirra::host::EngineProject project_;
  PlumeViewControllerRef controller_ = nullptr;
};

}  // namespace

int wmain(int, wchar_t**) {
  const auto options = lirra::runner::parseRunOptions(CommandLineArgumentsUtf8());
  if (!options) return 2;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  lirra::host::EngineProject project(lirra::host::kProjectFolder);
  project.app_library_path = Utf8ToWide(options->library);
  project.entry_arguments = options->arguments;

  int exitCode = 0;
  {
    RunnerWindow window(project);
    if (!window.OpenWindow(Utf8ToWide(options->title), {10, 10}, {options->width, options->height})) {
      exitCode = 1;
    } else {
      window.SetQuitOnDestroy(true);
      std::thread announce([controller = window.controller()] {
        const double ms = PlumeViewControllerWaitForFirstFrame(controller, 60000);
        if (ms >= 0) {
          std::printf("plume_run: first frame after %.1f ms\n", ms);
          std::fflush(stdout);
        }
      });
      MSG message;
      while (GetMessageW(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      announce.join();
    }
  }
  CoUninitialize();
  return exitCode;
}

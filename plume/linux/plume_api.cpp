// The embedder API's functions on Linux.

#include "plume/plume.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>

#include "plume/linux/engine.h"
#include "plume/linux/view_controller.h"

extern "C" {

PlumeEngineRef PlumeEngineCreate(const char* assets_path, const char* icu_data_path, const char* app_library_path,
                                 int32_t argc, const char* const* argv) {
  if (assets_path == nullptr || icu_data_path == nullptr || app_library_path == nullptr || argc < 0 ||
      (argc > 0 && argv == nullptr)) {
    return nullptr;
  }
  try {
    plume::Project project{assets_path, icu_data_path, app_library_path, {}};
    for (int32_t i = 0; i < argc; ++i) project.arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    return new PlumeEngine(plume::resolveProject(project, plume::executableDirectory()));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "plume: cannot create the engine: %s\n", error.what());
    return nullptr;
  }
}

bool PlumeEngineDestroy(PlumeEngineRef engine) {
  if (engine == nullptr) return false;
  delete engine;
  return true;
}

PlumeViewControllerRef PlumeViewControllerCreate(int width, int height, PlumeEngineRef engine) {
  std::unique_ptr<PlumeEngine> owned(engine);
  if (!owned) return nullptr;
  try {
    return new PlumeViewController(width, height, std::move(owned));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "plume: %s\n", error.what());
    return nullptr;
  }
}

void PlumeViewControllerDestroy(PlumeViewControllerRef controller) { delete controller; }

PlumeViewRef PlumeViewControllerGetView(PlumeViewControllerRef controller) {
  return controller != nullptr ? &controller->view : nullptr;
}

PlumeNativeWindow PlumeViewGetNativeWindow(PlumeViewRef view) { return view != nullptr ? view->window : nullptr; }

void PlumeViewSetTitle(PlumeViewRef view, const char* title) {
  if (view != nullptr && view->window != nullptr) SDL_SetWindowTitle(view->window, title != nullptr ? title : "");
}

int PlumeViewControllerRunLoop(PlumeViewControllerRef controller) {
  return controller != nullptr ? controller->runLoop() : 1;
}

double PlumeViewControllerFirstFrameMilliseconds(PlumeViewControllerRef controller) {
  if (controller == nullptr) return -1;
  const auto delay = controller->firstFrameDelay();
  return delay ? std::chrono::duration<double, std::milli>(*delay).count() : -1;
}

uint64_t PlumeViewControllerFramesShown(PlumeViewControllerRef controller) {
  return controller != nullptr ? controller->framesShown() : 0;
}

double PlumeViewControllerWaitForFirstFrame(PlumeViewControllerRef controller, int timeout_ms) {
  if (controller == nullptr) return -1;
  controller->waitForFirstFrame(std::chrono::milliseconds(timeout_ms));
  return PlumeViewControllerFirstFrameMilliseconds(controller);
}

void PlumeEngineReloadSystemFonts(PlumeEngineRef engine) {
  if (engine == nullptr) return;
  if (engine->controller != nullptr) {
    engine->controller->reloadFonts();
  } else {
    engine->fontsChanged = true;
  }
}

PlumePluginRegistrarRef PlumeEngineGetPluginRegistrar(PlumeEngineRef engine, const char* plugin_name) {
  if (engine == nullptr) {
    std::fputs("Cannot get plugin registrar on an engine that isn't running; call Run first.\n", stderr);
    return nullptr;
  }
  return &engine->registrar(plugin_name != nullptr ? plugin_name : "");
}

void PlumeResyncOutputStreams(void) {
  // The engine writes its diagnostics through C's stderr; the C++ streams follow the C ones
  // again after a host re-opened them.
  std::ios::sync_with_stdio(true);
  std::fflush(stdout);
  std::fflush(stderr);
}

}  // extern "C"

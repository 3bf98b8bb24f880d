// The embedder API's functions that are the same on every platform. They are compiled into the
// engine library itself (not through a static archive), so that the library exports them; the
// backend provides its view controller through plume/core/backend.h.

#include <exception>
#include <memory>
#include <string>

#include "plume/core/backend.h"
#include "plume/core/diagnostics.h"
#include "plume/plume.h"

extern "C" {

PlumeEngineRef PlumeEngineCreate(const PlumePathChar* assets_path, const PlumePathChar* icu_data_path,
                                 const PlumePathChar* app_library_path, int32_t argc, const char* const* argv) {
  // A null argv is accepted only with argc 0. A missing path or a negative count returns null
  // before anything is built, and without a diagnostic.
  if (assets_path == nullptr || icu_data_path == nullptr || app_library_path == nullptr || argc < 0 ||
      (argc > 0 && argv == nullptr)) {
    return nullptr;
  }
  // Callers sit behind a C interface, so a failure in resolving or building must end here as a
  // diagnostic and null rather than leave as an exception.
  try {
    plume::Project project{assets_path, icu_data_path, app_library_path, {}};
    // A null entry becomes an empty string so that later arguments keep their positions: {"a",
    // null, "b"} arrives as "a", "", "b".
    for (int32_t i = 0; i < argc; ++i) project.arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    return new PlumeEngine(plume::resolveProject(project, plume::executableDirectory()));
  } catch (const std::exception& error) {
    plume::diagnostic(std::string("plume: cannot create the engine: ") + error.what());
    return nullptr;
  }
}

// Only for an engine that was not handed to PlumeViewControllerCreate, which takes ownership;
// deleting it here as well would free it twice.
bool PlumeEngineDestroy(PlumeEngineRef engine) {
  if (engine == nullptr) return false;
  delete engine;
  return true;
}

PlumeViewControllerRef PlumeViewControllerCreate(int width, int height, PlumeEngineRef engine) {
  // Ownership is taken before anything can fail, so the caller's engine pointer is spent even when
  // null comes back.
  std::unique_ptr<PlumeEngine> owned(engine);
  if (!owned) return nullptr;
  try {
    return plume::openViewController(width, height, std::move(owned));
  } catch (const std::exception& error) {
    plume::diagnostic(std::string("plume: ") + error.what());
    return nullptr;
  }
}

void PlumeViewControllerDestroy(PlumeViewControllerRef controller) {
  if (controller != nullptr) plume::closeViewController(controller);
}

double PlumeViewControllerFirstFrameMilliseconds(PlumeViewControllerRef controller) {
  if (controller == nullptr) return -1;
  const auto delay = plume::sessionOf(*controller).firstFrameDelay();
  // -1 also stands for a delay that has no value yet; otherwise fractions are kept, so 1500
  // microseconds gives 1.5.
  return delay ? std::chrono::duration<double, std::milli>(*delay).count() : -1;
}

uint64_t PlumeViewControllerFramesShown(PlumeViewControllerRef controller) {
  return controller != nullptr ? plume::sessionOf(*controller).framesShown() : 0;
}

double PlumeViewControllerWaitForFirstFrame(PlumeViewControllerRef controller, int timeout_ms) {
  if (controller == nullptr) return -1;
  return plume::sessionOf(*controller).waitForFirstFrame(std::chrono::milliseconds(timeout_ms));
}

void PlumeEngineReloadSystemFonts(PlumeEngineRef engine) {
  if (engine == nullptr) return;
  // Without a session there is nothing to reload yet, so the flag holds the request until the UI
  // thread next draws or measures.
  if (engine->session != nullptr) {
    engine->session->reloadFonts();
  } else {
    engine->fontsChanged = true;
  }
}

PlumePluginRegistrarRef PlumeEngineGetPluginRegistrar(PlumeEngineRef engine, const char* plugin_name) {
  if (engine == nullptr) {
    plume::diagnostic("Cannot get plugin registrar on an engine that isn't running; call Run first.");
    return nullptr;
  }
  // The engine owns the registrar, so the pointer is good until the engine is destroyed. A null
  // name shares the registrar of the empty name.
  return &engine->registrar(plugin_name != nullptr ? plugin_name : "");
}

void PlumeResyncOutputStreams(void) { plume::resyncOutputStreams(); }

}  // extern "C"

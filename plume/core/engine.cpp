/*
 * Makes plug-in registrars on first request, one per name, each pointing at the engine's own
 * messenger and assets.
 */
#include "plume/core/engine.h"

#include <utility>

PlumeEngine::PlumeEngine(plume::Project resolvedProject)
    : project(std::move(resolvedProject)), assets(project.assets) {}

PlumeEngine::~PlumeEngine() {
  // Done before the members are destroyed, so the messenger and assets are still alive in the
  // callbacks.
  for (auto& [name, registrar] : registrars) plume::destroyPlugin(*registrar);
}

PlumePluginRegistrar& PlumeEngine::registrar(const std::string& name) {
  auto& slot = registrars[name];
  if (!slot) {
    slot = std::make_unique<PlumePluginRegistrar>();
    slot->name = name;
    slot->messenger = &messenger;
    slot->assets = &assets;
  }
  return *slot;
}

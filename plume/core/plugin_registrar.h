#pragma once
// The registrar a native plug-in receives: its name, the messenger, the asset bundle, and a
// callback for when the engine goes away.

#include <string>

#include "plume/core/asset_bundle.h"
#include "plume/core/messenger.h"
#include "plume/plugin_registrar.h"

struct PlumePluginRegistrar {
  std::string name;
  plume::Messenger* messenger = nullptr;
  const plume::AssetBundle* assets = nullptr;
  void (*onDestroy)(void*) = nullptr;
  void* onDestroyData = nullptr;
};

namespace plume {

// Runs the plug-in's destroy callback once, if it set one. Platform thread.
void destroyPlugin(PlumePluginRegistrar& registrar);

}  // namespace plume

#pragma once
// The engine behind a PlumeEngineRef: the resolved project, the asset bundle, the platform
// queue, the messenger and the plug-in registrars. It runs nothing by itself; a view controller
// takes it over and runs the application.

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "plume/core/asset_bundle.h"
#include "plume/core/messenger.h"
#include "plume/core/platform_queue.h"
#include "plume/core/plugin_registrar.h"
#include "plume/core/project.h"

struct PlumeViewController;

struct PlumeEngine {
  explicit PlumeEngine(plume::Project resolvedProject);
  // Runs the plug-ins' destroy callbacks.
  ~PlumeEngine();

  PlumePluginRegistrar& registrar(const std::string& name);

  plume::Project project;
  plume::AssetBundle assets;
  plume::PlatformQueue platform;
  plume::Messenger messenger{platform};
  std::map<std::string, std::unique_ptr<PlumePluginRegistrar>> registrars;
  // Set by a font reload; the UI thread reloads before it next draws or measures.
  std::atomic<bool> fontsChanged{false};
  // The view controller running this engine, once there is one.
  PlumeViewController* controller = nullptr;
};

namespace plume {

// The directory of the running executable, which relative project paths are resolved against.
std::filesystem::path executableDirectory();

}  // namespace plume

#pragma once
// The engine behind a PlumeEngineRef: the resolved project, the asset bundle, the platform
// thread's loop, the messenger and the plug-in registrars. It runs nothing by itself; a view
// controller takes it over and runs the application in its view session.

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "async/event_loop.h"

#include "plume/core/asset_bundle.h"
#include "plume/core/messenger.h"
#include "plume/core/plugin_registrar.h"
#include "plume/core/project.h"

namespace plume {
class ViewSession;
}

struct PlumeEngine {
  explicit PlumeEngine(plume::Project resolvedProject);
  // Runs the plug-ins' destroy callbacks.
  ~PlumeEngine();

  PlumePluginRegistrar& registrar(const std::string& name);

  plume::Project project;
  plume::AssetBundle assets;
  // The platform thread's loop: plug-in calls, services the windowing system allows on that
  // thread only, and the application's title. The view drives it from the window system's
  // loop; the engine is made and destroyed on the platform thread.
  async::EventLoop platform;
  plume::Messenger messenger{platform};
  std::map<std::string, std::unique_ptr<PlumePluginRegistrar>> registrars;
  // Set by a font reload; the UI thread reloads before it next draws or measures.
  std::atomic<bool> fontsChanged{false};
  // The session running this engine's application, once there is one.
  plume::ViewSession* session = nullptr;
};

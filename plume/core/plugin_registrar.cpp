/*
 * Clears the destroy callback before calling it, so destroying twice calls it once.
 */
#include "plume/core/plugin_registrar.h"

#include <utility>

namespace plume {

void destroyPlugin(PlumePluginRegistrar& registrar) {
  if (auto* callback = std::exchange(registrar.onDestroy, nullptr)) callback(registrar.onDestroyData);
}

}  // namespace plume

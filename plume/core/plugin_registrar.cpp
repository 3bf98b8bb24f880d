#include "plume/core/plugin_registrar.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string_view>

namespace plume {

void destroyPlugin(PlumePluginRegistrar& registrar) {
  if (auto* callback = std::exchange(registrar.onDestroy, nullptr)) callback(registrar.onDestroyData);
}

}  // namespace plume

extern "C" {

const char* PlumePluginRegistrarGetName(PlumePluginRegistrarRef registrar) { return registrar->name.c_str(); }

PlumeMessengerRef PlumePluginRegistrarGetMessenger(PlumePluginRegistrarRef registrar) {
  return registrar->messenger->handle();
}

bool PlumePluginRegistrarReadAsset(PlumePluginRegistrarRef registrar, const char* path, PlumeBytesSink sink,
                                   void* user_data, char* error, size_t error_size) {
  try {
    const auto bytes = registrar->assets->readBytes(path != nullptr ? path : "");
    sink(user_data, bytes.data(), bytes.size());
    return true;
  } catch (const std::exception& failure) {
    if (error != nullptr && error_size > 0) {
      const std::string_view message = failure.what();
      const std::size_t n = std::min(message.size(), error_size - 1);
      std::memcpy(error, message.data(), n);
      error[n] = '\0';
    }
    return false;
  }
}

void PlumePluginRegistrarSetDestroyCallback(PlumePluginRegistrarRef registrar, void (*callback)(void*),
                                            void* user_data) {
  registrar->onDestroy = callback;
  registrar->onDestroyData = user_data;
}

}  // extern "C"

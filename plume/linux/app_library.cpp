#include "plume/core/app_library.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace plume {

AppLibrary::AppLibrary(const std::filesystem::path& path) {
  // Local binding: the library's copies of the toolkit and the runtime stay its own.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) throw std::runtime_error("cannot load the application library: " + std::string(dlerror()));
  entry_ = reinterpret_cast<PlumeAppEntry>(dlsym(handle_, PLUME_APP_ENTRY_SYMBOL));
  if (entry_ == nullptr) {
    dlclose(handle_);
    throw std::runtime_error("the application library " + path.string() + " has no entry " PLUME_APP_ENTRY_SYMBOL);
  }
  version_ = reinterpret_cast<PlumeAppVersion>(dlsym(handle_, PLUME_APP_VERSION_SYMBOL));
}

AppLibrary::~AppLibrary() { dlclose(handle_); }

}  // namespace plume

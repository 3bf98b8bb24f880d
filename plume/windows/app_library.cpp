#include "plume/core/app_library.h"

#include <windows.h>

#include <stdexcept>
#include <string>

#include "plume/windows/win32_error.h"

namespace plume {

namespace {
std::string utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}
}  // namespace

AppLibrary::AppLibrary(const std::filesystem::path& path) {
  // The PE build of the application keeps the .so name every platform uses; the loader takes
  // any name. The path is absolute (resolved against the executable's folder).
  HMODULE module = LoadLibraryW(path.c_str());
  if (module == nullptr) {
    throw std::runtime_error("cannot load the application library " + utf8(path) + ": " + windows::errorText());
  }
  handle_ = module;
  entry_ = reinterpret_cast<PlumeAppEntry>(reinterpret_cast<void*>(GetProcAddress(module, PLUME_APP_ENTRY_SYMBOL)));
  if (entry_ == nullptr) {
    FreeLibrary(module);
    handle_ = nullptr;
    throw std::runtime_error("the application library " + utf8(path) + " has no entry " PLUME_APP_ENTRY_SYMBOL);
  }
  version_ =
      reinterpret_cast<PlumeAppVersion>(reinterpret_cast<void*>(GetProcAddress(module, PLUME_APP_VERSION_SYMBOL)));
}

AppLibrary::~AppLibrary() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

}  // namespace plume

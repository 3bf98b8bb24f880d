#pragma once
// The application library, loaded with the platform's loader (the dynamic loader, or
// LoadLibraryW on Windows); its entry and version functions looked up by name. Each backend
// implements it.

#include <filesystem>

#include "plume/app_abi.h"

namespace plume {

class AppLibrary {
 public:
  // Throws std::runtime_error with the loader's message when the library or its entry is missing.
  explicit AppLibrary(const std::filesystem::path& path);
  // Unloads the library; its entry must have returned.
  ~AppLibrary();
  AppLibrary(const AppLibrary&) = delete;
  AppLibrary& operator=(const AppLibrary&) = delete;

  PlumeAppEntry entry() const { return entry_; }
  // Null for a library built before the version was asked for.
  PlumeAppVersion version() const { return version_; }

 private:
  void* handle_ = nullptr;
  PlumeAppEntry entry_ = nullptr;
  PlumeAppVersion version_ = nullptr;
};

}  // namespace plume

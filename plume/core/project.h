#pragma once
// The engine's start-up description: where the asset bundle, the ICU data file and the
// application library are, and the application's arguments.

#include <filesystem>
#include <string>
#include <vector>

namespace plume {

struct Project {
  std::filesystem::path assets;
  std::filesystem::path icuData;
  std::filesystem::path appLibrary;
  std::vector<std::string> arguments;
};

// The project with each relative path taken relative to `base` (the executable's directory);
// absolute paths stay as they are.
Project resolveProject(const Project& project, const std::filesystem::path& base);

}  // namespace plume

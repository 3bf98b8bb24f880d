#pragma once
// EngineProject: the engine's start-up description, as both hosts build it. Made from a folder
// name F, it holds F followed by "plume_assets", "icudtl.dat" and "app.so" (joined with the
// platform's separator, and left relative: the engine resolves them against the executable's
// folder), and the application's entry arguments in UTF-8, empty until the host sets them.
//
// Paths are the platform's own strings: UTF-16 on Windows, UTF-8 elsewhere.

#include <cstdint>
#include <string>
#include <vector>

#include "plume/plume.h"

namespace lirra::host {

#if defined(_WIN32)
using PathString = std::wstring;
#define LIRRA_PATH(text) L##text
#else
using PathString = std::string;
#define LIRRA_PATH(text) text
#endif

inline constexpr PathString::value_type kPathSeparator =
#if defined(_WIN32)
    L'\\';
#else
    '/';
#endif

// The folder every installation keeps the engine's data in, beside the executable.
inline const PathString kProjectFolder = LIRRA_PATH("data");

struct EngineProject {
  explicit EngineProject(const PathString& folder)
      : assets_path(folder + kPathSeparator + LIRRA_PATH("plume_assets")),
        icu_data_path(folder + kPathSeparator + LIRRA_PATH("icudtl.dat")),
        app_library_path(folder + kPathSeparator + LIRRA_PATH("app.so")) {}

  PathString assets_path;
  PathString icu_data_path;
  PathString app_library_path;
  std::vector<std::string> entry_arguments;
};

// Creates the engine for `project`: its three paths, and its entry arguments in order (a count
// of 0 and no array when there are none). Null when the engine cannot be made.
inline PlumeEngineRef CreateEngine(const EngineProject& project) {
  std::vector<const char*> arguments;
  arguments.reserve(project.entry_arguments.size());
  for (const std::string& argument : project.entry_arguments) arguments.push_back(argument.c_str());
  return PlumeEngineCreate(project.assets_path.c_str(), project.icu_data_path.c_str(),
                           project.app_library_path.c_str(), static_cast<std::int32_t>(arguments.size()),
                           arguments.empty() ? nullptr : arguments.data());
}

}  // namespace lirra::host

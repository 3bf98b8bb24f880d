/*
 * Resolves a project's three file paths against a base directory and copies its arguments
 * unchanged.
 */
#include "plume/core/project.h"

namespace plume {

namespace {
std::filesystem::path against(const std::filesystem::path& path, const std::filesystem::path& base) {
  if (path.is_absolute()) return path.lexically_normal();
  // Works on the text alone, without touching the disk: ../data against /opt/app gives /opt/data.
  return (base / path).lexically_normal();
}
}  // namespace

Project resolveProject(const Project& project, const std::filesystem::path& base) {
  Project resolved = project;
  resolved.assets = against(project.assets, base);
  resolved.icuData = against(project.icuData, base);
  resolved.appLibrary = against(project.appLibrary, base);
  return resolved;
}

}  // namespace plume

#pragma once
// PNG files of images through WIC (for screenshots and the reference tests). Each call runs in
// a COM apartment of its own making when the thread has none.

#include <filesystem>

#include "gfx/raster.h"

namespace plume::windows {

// Throws std::runtime_error when the file cannot be written.
void writePng(const gfx::Image& image, const std::filesystem::path& path);
// An empty image when the file is missing or not a PNG.
gfx::Image readPng(const std::filesystem::path& path);

}  // namespace plume::windows

#pragma once
// PNG files of images through WIC (for screenshots and the reference tests). Each call runs in
// a COM apartment of its own making when the thread has none.

#include <filesystem>

#include "plume/windows/d2d_raster.h"

namespace plume::windows {

// Throws std::runtime_error when the file cannot be written.
void writePng(const Image& image, const std::filesystem::path& path);
// An empty image when the file is missing or not a PNG.
Image readPng(const std::filesystem::path& path);

}  // namespace plume::windows

#pragma once
// PNG files of images, with Cairo: screenshots, golden images and the reference images.

#include <filesystem>

#include "gfx/raster.h"

namespace plume::raster {

// Throws std::runtime_error when the file cannot be written.
void writePng(const gfx::Image& image, const std::filesystem::path& path);
// An empty image when the file is missing or not a PNG.
gfx::Image readPng(const std::filesystem::path& path);

}  // namespace plume::raster

// SPDX-License-Identifier: MIT
// What the art generator writes: PNG images in the scenes' colours (palette
// 5 on black, pc::scene_colours) and the path files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/artgen/canvas.h"
#include "tools/artgen/screen.h"

namespace artgen {

// `scale` repeats every pixel in both directions (for looking at the art).
void write_png(const std::filesystem::path& file, const Canvas& pic, int scale = 1);

void write_file(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);

}  // namespace artgen

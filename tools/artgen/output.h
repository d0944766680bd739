// What the art generator writes: PNG images in the palette-5 colours and
// the path files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/artgen/canvas.h"
#include "tools/artgen/screen.h"

namespace artgen {

// Palette 5 as RGB: 0 black, 1 light cyan, 2 light red, 3 white.
constexpr uint32_t palette_rgb[4] = {0x000000, 0x55FFFF, 0xFF5555, 0xFFFFFF};

// `scale` repeats every pixel in both directions (for looking at the art).
void write_png(const std::filesystem::path& file, const Canvas& pic, int scale = 1);

void write_file(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);

}  // namespace artgen

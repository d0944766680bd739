// What the art generator writes: PNG images in the palette-5 colours, the
// packer's manifest, and (when no packer is built) the library file itself.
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

// The 2-bit rows of a picture, bottom row first, 4 pixels to a byte, first
// pixel in the top bits.
std::vector<uint8_t> pack_rows(const Canvas& pic);

// The library file: directory, then each picture in packed form when that is
// shorter and loads in place, else stored.
std::vector<uint8_t> library_bytes(const Library& lib);

void write_file(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);

}  // namespace artgen

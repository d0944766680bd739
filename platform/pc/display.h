// The display: what the adapter shows, as an RGB image of the mode's native
// size (320 x 200, or 640 x 200 for 80-column text and the two-colour mode).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pc/machine.h"

namespace pc {

// The 16-colour RGBI set: 0xAA per channel bit, 0x55 more for intensity,
// and colour 6 brown (0xAA5500) rather than dark yellow.
constexpr std::array<uint32_t, 16> rgbi_colours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3, top line first
};

// now_ticks decides the blink phase of the text cursor.
Image render_display(const DisplayState& display, uint16_t cursor_location, uint64_t now_ticks);
Image render_display(const Machine& machine);

bool write_png(const std::filesystem::path& path, const Image& image, std::string* error = nullptr);

}  // namespace pc

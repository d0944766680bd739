// SPDX-License-Identifier: MIT
// The colours the adapter shows, as 0xRRGGBB: the 16-colour RGBI set and the
// four-colour mode's palettes. Header-only constants, so that the host tools
// and the tests take the same colours without linking the emulated PC.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

// The 16-colour RGBI set: 0xAA per channel bit, 0x55 more for intensity,
// and colour 6 brown (0xAA5500) rather than dark yellow.
constexpr std::array<uint32_t, 16> rgbi_colours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The four-colour mode's colours of pixel values 1, 2 and 3 as RGBI numbers
// (value 0 shows the background). Palettes 0 to 2 are the colour sets the
// adapter chooses by its registers; 3 to 5 the same with intensity.
//   0  cyan, magenta, white   colour select 0x3D9 bit 5 set
//   1  green, red, brown      colour select 0x3D9 bit 5 clear
//   2  cyan, red, white       mode control 0x3D8 bit 2 ("black and white")
constexpr std::array<std::array<uint8_t, 3>, 6> mode4_palettes = {{
    {3, 5, 7},
    {2, 4, 6},
    {3, 4, 7},
    {11, 13, 15},
    {10, 12, 14},
    {11, 12, 15},
}};
constexpr int mode4_cyan_set = 0;
constexpr int mode4_green_set = 1;
constexpr int mode4_third_set = 2;
constexpr int mode4_bright = 3;  // added to a set's number for its intense form

// The scenes' palette 5 on a black background, as the pictures are drawn.
constexpr std::array<uint32_t, 4> scene_colours = {
    rgbi_colours[0],
    rgbi_colours[mode4_palettes[5][0]],
    rgbi_colours[mode4_palettes[5][1]],
    rgbi_colours[mode4_palettes[5][2]],
};

}  // namespace pc

// SPDX-License-Identifier: MIT
// Tinsel's icon: a bauble in the PC's colours, drawn at any size, for the
// window and for the desktop entry.
#pragma once

#include <cstdint>
#include <vector>

namespace sdl {

struct IconImage {
    int size = 0;
    std::vector<uint8_t> rgba;  // size * size * 4, top line first, not premultiplied
};

IconImage draw_icon(int size);

}  // namespace sdl

// Screen transitions: random dissolve, scroll-in from the right, random reveal.
#pragma once

#include <cstdint>

#include "graphics/picture.h"

namespace scenes {

inline uint16_t reveal_order = 0;  // data-area address of the order array, 0 when absent

void dissolve_fill(uint16_t width, uint16_t height, uint16_t phases);
void scroll_in(graphics::Picture picture, uint16_t row);
void reveal_prepare(graphics::Picture picture);
void reveal_run(graphics::Picture picture, uint16_t steps);
void reveal_release();

}  // namespace scenes

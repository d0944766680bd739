// Screen memory layout, the row tables, the pixel writers and plot.
#pragma once

#include <array>
#include <cstdint>

namespace graphics {

void plot(uint16_t x, uint16_t y);
void plot_pixel(uint16_t x, uint16_t y);

}  // namespace graphics

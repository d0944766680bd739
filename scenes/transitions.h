// SPDX-License-Identifier: MIT
// Screen transitions: random dissolve, scroll-in from the right, random reveal.
//
// All of them draw at graphics package positions (x from the left, y from the
// bottom line up) and take their buffers from the heap, giving back everything
// but reveal_order before they return.
#pragma once

#include <cstdint>

#include "graphics/picture.h"

namespace scenes {

inline uint16_t reveal_order = 0;  // data-area address of the order array, 0 when absent

// Fills width x height pixels from the current position up and right with
// draw_colour, in 4 x 1 cells scattered over the phases. Leaves the position
// at the last cell painted.
void dissolve_fill(uint16_t width, uint16_t height, uint16_t phases);
// Fills the dissolve's work buffer (`cells` bytes at `buffer`): byte i the
// phase in which cell i is painted, dealt in turn, then shuffled.
void deal_dissolve_phases(uint16_t buffer, uint16_t cells, uint16_t phases);
// Moves the whole screen left 4 pixels per column of the picture while the
// picture enters at the right edge, its bottom row at y = row.
void scroll_in(graphics::Picture picture, uint16_t row);
// An order in which to reveal the picture's data bytes (one entry per byte).
void reveal_prepare(graphics::Picture picture);
// Draws the picture at the current position in about `steps` draws, emerging
// from a block of draw_colour in the order reveal_prepare made for it.
// Returns the number of draws made.
uint16_t reveal_run(graphics::Picture picture, uint16_t steps);
void reveal_release();

// The scroll strip of the scroll-ins: a picture 4 pixels wide and as high as
// `picture`, one byte per row, refilled with one byte column at a time.
//   size = height + 11, width 4, height, offsets 0, picture's bits_per_pixel
graphics::Picture make_scroll_strip(graphics::Picture picture);
// Byte columns of a picture: its row length in bytes, (size - 11) / height.
uint16_t scroll_columns(graphics::Picture picture);
// Strip row j = byte `column` of stored row j of the picture.
void fill_scroll_strip(graphics::Picture strip, graphics::Picture picture, uint16_t column);

}  // namespace scenes

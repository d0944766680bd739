// SPDX-License-Identifier: MIT
// The board and store-name scene's reading of "dealer.pic".
//
// "dealer.pic": one stored Picture record, 3,035 bytes, little-endian:
//
//   offset  size  field                in the file
//   0       2     size                 3,035
//   2       2     width                144
//   4       2     height               84
//   6       2     x offset, y offset   (drawn with them)
//   10      1     bits_per_pixel       2
//   11      3024  84 rows of 36 bytes, bottom row first
#pragma once

#include <cstdint>

#include "graphics/picture.h"

namespace scenes {

constexpr uint16_t store_name_bytes = 3035;

// Reads "dealer.pic" into `block` (store_name_bytes, zeroed): at most that
// many bytes, whatever the file holds. True when the block now holds a
// record the scene can reveal: its size word is 3,035, its bits per pixel
// are not 0, and its width, height and bits per pixel need no more than the
// 3,024 bytes after the header. A
// short file with such a header counts, its missing bytes staying 0.
bool read_store_name(uint16_t block);

}  // namespace scenes

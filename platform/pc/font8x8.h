// SPDX-License-Identifier: MIT
// The machine's 8 x 8 character set, code page 437: glyph c is the 8 bytes
// from 8 * c, top row first, the most significant bit the leftmost pixel.
// The BIOS ROM carries codes 0-127 at F000:FA6E; the display shows all 256.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

extern const std::array<uint8_t, 2048> font8x8;

}  // namespace pc

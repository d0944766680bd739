// SPDX-License-Identifier: MIT
// The 8 x 8 letters the pictures are lettered with: only the characters the
// art uses, drawn for this program. Top row first, bit 7 is the left pixel.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace artgen {

using Glyph = std::array<uint8_t, 8>;

Glyph glyph(char ch);  // throws for a character the art has no letter for

}  // namespace artgen

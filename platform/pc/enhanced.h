// SPDX-License-Identifier: MIT
// The enhanced adapter's attribute palette as its 200-line modes use it:
// sixteen entries and the border, 6-bit colour values of which the display
// shows the low three bits (blue, green, red) and bit 4 (intensity); and
// whether attribute bit 7 blinks. The program sets them through the BIOS.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

constexpr uint8_t enhanced_value_mask = 0x3F;
constexpr int enhanced_border = 16;

// An RGBI colour number in the 6-bit form, and back.
constexpr uint8_t enhanced_of_rgbi(uint8_t colour) {
    return uint8_t((colour & 7) | (colour & 8) << 1);
}
constexpr uint8_t rgbi_of_enhanced(uint8_t value) {
    return uint8_t((value & 7) | (value & 0x10) >> 1);
}

struct EnhancedPalette {
    std::array<uint8_t, 17> entries{};  // 0-15 and the border
    bool blink = true;
};

}  // namespace pc

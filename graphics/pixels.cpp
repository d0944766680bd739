// SPDX-License-Identifier: MIT
// The pixel writers of every layout, plot and the clipped single-pixel path.
#include "graphics/pixels.h"

#include <algorithm>
#include <cstring>

#include "graphics/modes.h"
#include "platform/platform.h"

namespace graphics {

namespace {

// The byte a pixel writer changes, or null when it lies outside the buffer.
uint8_t* screen_byte(uint32_t offset) {
    const std::span<uint8_t> screen = screen_buffer();
    return offset < screen.size() ? &screen[offset] : nullptr;
}

// Modes 2, 3 and 6: two pixels a byte, the even one in the high nibble.
void write_nibble(uint8_t* byte, uint16_t x, uint8_t colour) {
    if (!byte) return;
    const bool high = (x & 1) == 0;
    if (gs.xor_mode == 1) {
        *byte ^= static_cast<uint8_t>(high ? colour << 4 : colour);
    } else if (high) {
        *byte = static_cast<uint8_t>((*byte & 0x0F) | (colour << 4));
    } else {
        *byte = static_cast<uint8_t>((*byte & 0xF0) | colour);
    }
}

}  // namespace

void write_pixel_none(uint16_t, uint16_t, uint8_t) {}

void write_pixel_blocks(uint16_t row_offset, uint16_t x, uint8_t colour) {
    write_nibble(screen_byte(uint32_t(row_offset) + (x | 1)), x, colour);
}

void write_pixel_wide_blocks(uint16_t row_offset, uint16_t x, uint8_t colour) {
    wait_retrace_if_needed();
    write_nibble(screen_byte(uint32_t(row_offset) * 2 + (x | 1)), x, colour);
}

void write_pixel_four_colour(uint16_t row_offset, uint16_t x, uint8_t colour) {
    uint8_t* byte = screen_byte(uint32_t(row_offset) + (x >> 2));
    if (!byte) return;
    const unsigned p = x & 3;
    const uint8_t bits = four_colour_bits[colour & 3][p];
    if (gs.xor_mode == 1) {
        *byte ^= bits;
    } else {
        *byte = static_cast<uint8_t>((*byte & four_colour_keep[p]) | bits);
    }
}

void write_pixel_two_colour(uint16_t row_offset, uint16_t x, uint8_t colour) {
    uint8_t* byte = screen_byte(uint32_t(row_offset) + (x >> 3));
    if (!byte) return;
    const unsigned q = x & 7;
    if (gs.xor_mode == 1) {
        if (colour != 0) *byte ^= two_colour_set[q];
    } else if (colour != 0) {
        *byte |= two_colour_set[q];
    } else {
        *byte &= two_colour_clear[q];
    }
}

void write_pixel_sixteen_colour(uint16_t row_offset, uint16_t x, uint8_t colour) {
    write_nibble(screen_byte(uint32_t(row_offset) + (x >> 1)), x, colour);
}

void plot(uint16_t x, uint16_t y) {
    platform::spend(platform::Work::call);
    gs.position_x = x;
    gs.position_y = y;
    plot_pixel(x, y);
}

void plot_pixel(uint16_t x, uint16_t y) {
    platform::spend(platform::Work::pixel);
    if (x > gs.clip_max_x || x < gs.clip_min_x || y > gs.clip_max_y || y < gs.clip_min_y) return;
    const uint8_t c = gs.draw_colour;
    if (c > gs.max_colour) return;
    // The text modes' table has 100 rows for a 200-row clip window; their
    // writer draws nothing, so a row beyond the table is simply not looked up.
    if (y >= gs.row_table.size() || !gs.pixel_writer) return;
    gs.pixel_writer(gs.row_table[y], x, c);
}

uint32_t put_row_bytes(std::span<uint8_t> screen, uint32_t row_offset, uint32_t column,
                       std::span<const uint8_t> bytes, bool exclusive_or) {
    const uint32_t row_bytes = current_mode().row_bytes;
    if (column >= row_bytes) return 0;
    const uint32_t start = row_offset + column;
    if (start >= screen.size()) return 0;
    const uint32_t count = std::min<uint32_t>(
        {uint32_t(bytes.size()), row_bytes - column, uint32_t(screen.size()) - start});
    uint8_t* out = screen.data() + start;
    if (exclusive_or) {
        for (uint32_t i = 0; i < count; ++i) out[i] ^= bytes[i];
    } else {
        std::memcpy(out, bytes.data(), count);
    }
    return count;
}

}  // namespace graphics

// SPDX-License-Identifier: MIT
// Video modes, machine detection, palettes, screen clearing, retrace waits,
// and the graphics package's one global record.
//
// The seven modes of the package (mode_table) and what set_mode makes of
// them; the machine flags, probed afresh by every set_mode; the four-colour
// palettes of mode 4 (palette_table); the CRT controller's cursor location.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "graphics/pixels.h"
#include "platform/platform.h"

namespace graphics {

struct FontInfo {
    uint8_t glyph_count = 128;
    uint8_t first_code = 0;
    uint8_t glyph_width = 8;
    uint8_t glyph_height = 8;
    uint8_t bytes_per_glyph = 8;
    uint16_t data_segment = 0xF000;  // the glyph data: the BIOS 8 x 8 set
    uint16_t data_offset = 0xFA6E;
};

using PixelWriter = void (*)(uint16_t row_offset, uint16_t x, uint8_t colour);

struct GraphicsState {
    uint8_t xor_mode = 0;
    uint16_t position_x = 0, position_y = 0;
    uint8_t draw_colour = 0;
    uint16_t clip_max_x = 0, clip_max_y = 0, clip_min_x = 0, clip_min_y = 0;
    uint8_t max_colour = 0;
    uint8_t mode = 0;
    uint8_t palette = 0;
    uint16_t video_segment = 0xB800;
    uint8_t gate_array_machine = 0, fast_machine = 0, enhanced_adapter = 0;
    FontInfo font{};
    uint8_t cursor_column = 0, cursor_row = 0;
    uint8_t text_foreground = 0, text_background = 0;
    uint8_t cursor_glyph = 0x5F;
    uint8_t last_column = 0, last_row = 0;
    uint8_t bits_per_pixel = 0;
    uint8_t bits_shift = 0;
    uint8_t pixels_per_byte = 0;
    uint8_t pixel_shift = 0;
    uint8_t no_retrace_wait = 0;
    std::span<const uint16_t> row_table{};
    PixelWriter pixel_writer = nullptr;
    // Not one of the mode's values: whether the run-time's standard output
    // is drawn by screen_write (from the first set_mode on) or goes to DOS.
    // Kept here so that resetting the record resets the hook with it.
    bool screen_write_installed = false;
};
inline GraphicsState gs{};

// One row of the mode table. Limits are pixels (the 8 x 8 character grid in
// the text modes); row_bytes is the length of one screen row in video
// memory: a text row, a row of block cells or a pixel line.
struct ModeInfo {
    uint8_t bios_mode;
    uint16_t max_x, max_y;
    uint8_t max_colour;
    uint8_t bits_per_pixel;
    uint16_t video_segment;
    uint16_t buffer_bytes;
    uint16_t row_bytes;
    std::span<const uint16_t> row_table;
    PixelWriter pixel_writer;
};

inline constexpr std::array<ModeInfo, 7> mode_table = {{
    {0x01, 319, 199, 15, 4, 0xB800, 0x0800, 80, text_rows, write_pixel_none},
    {0x03, 639, 199, 15, 4, 0xB800, 0x1000, 160, text_rows, write_pixel_none},
    {0x01, 79, 99, 15, 4, 0xB800, 0x2000, 80, block_rows, write_pixel_blocks},
    {0x03, 159, 99, 15, 4, 0xB800, 0x4000, 160, block_rows, write_pixel_wide_blocks},
    {0x04, 319, 199, 3, 2, 0xB800, 0x4000, 80, two_bank_rows, write_pixel_four_colour},
    {0x06, 639, 199, 1, 1, 0xB800, 0x4000, 80, two_bank_rows, write_pixel_two_colour},
    {0x09, 319, 199, 15, 4, 0x1800, 0x8000, 160, four_bank_rows, write_pixel_sixteen_colour},
}};

// The mode table's row of the current mode.
inline const ModeInfo& current_mode() {
    return mode_table[gs.mode < mode_table.size() ? gs.mode : 0];
}

// Colours of pixel values 1, 2 and 3 of mode 4 under each palette, as
// numbers of the 16-colour set. Pixel value 0 shows the background.
inline constexpr std::array<std::array<uint8_t, 3>, 6> palette_table = {{
    {3, 5, 7},
    {2, 4, 6},
    {3, 4, 7},
    {11, 13, 15},
    {10, 12, 14},
    {11, 12, 15},
}};

// The enhanced adapter's ROM carries its maker's three letters at
// C000:001E; the emulated PC puts the same three there. Kept here because
// the program reads the ROM and knows nothing of the platform's sources.
inline constexpr std::array<uint8_t, 3> enhanced_signature = {'E', 'G', 'A'};

// Machine flag values.
constexpr uint8_t flag_true = 0xFF;
constexpr uint8_t flag_false = 0;

void set_mode(uint16_t mode);
void select_palette(uint16_t palette);
void set_background(uint16_t colour);
void set_palette_register(uint8_t reg, uint8_t colour);
void turn_off_blink();
void clear_screen(uint8_t colour);
void wait_vertical_retrace();
void wait_retrace_if_needed();
void set_no_retrace_wait(uint8_t flag);

// The CRT controller's cursor location (registers 0x0E and 0x0F), the cell
// index the text modes show the hardware cursor at; 0xFFFF hides it.
uint16_t read_cursor_location();
void write_cursor_location(uint16_t location);

// The video memory of the current mode, cut to its buffer size. Inline,
// and the adapter's memory without a call, for the pixel writers.
inline std::span<uint8_t> screen_buffer() {
    const std::span<uint8_t> memory =
        gs.video_segment == 0xB800 && !platform::adapter_memory.empty()
            ? platform::adapter_memory
            : platform::video_memory(gs.video_segment);
    return memory.first(std::min<std::size_t>(memory.size(), current_mode().buffer_bytes));
}

// The package's start values, as loading the program gives them, the
// standard-output hook (DOS until the first set_mode) included.
void reset_state();

}  // namespace graphics

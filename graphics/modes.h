// Video modes, machine detection, palettes, screen clearing, retrace waits,
// and the graphics package's one global record.
#pragma once

#include <cstdint>
#include <span>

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
};
inline GraphicsState gs{};

void set_mode(uint16_t mode);
void select_palette(uint16_t palette);
void set_background(uint16_t colour);
void set_palette_register(uint8_t reg, uint8_t colour);
void turn_off_blink();
void clear_screen(uint8_t colour);
void wait_vertical_retrace();
void wait_retrace_if_needed();
void set_no_retrace_wait(uint8_t flag);

// The video memory of the current mode, cut to its buffer size.
std::span<uint8_t> screen_buffer();

}  // namespace graphics

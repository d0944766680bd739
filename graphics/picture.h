// SPDX-License-Identifier: MIT
// Picture records: make, capture and draw them; the current position.
//
// A Picture is one heap block of the data area, referred to by the address
// of its record (0 is no picture). Little-endian fields:
//
//   offset  size  field
//   0       2     size: bytes of the whole record, header included
//   2       2     width in pixels
//   4       2     height in rows
//   6       2     x offset, added to position_x when drawn
//   8       2     y offset, added to position_y when drawn
//   10      1     bits_per_pixel: 1, 2 or 4
//   11      ...   rows of ((width * bits_per_pixel + 7) >> 3) bytes, bottom row
//                 first, pixels packed from the most significant bits
#pragma once

#include <cstdint>
#include <span>

namespace graphics {

constexpr uint16_t picture_header_bytes = 11;

struct Picture {
    uint16_t addr = 0;
    explicit operator bool() const { return addr != 0; }
    uint16_t size() const;
    uint16_t width() const;
    uint16_t height() const;
    uint16_t x_offset() const;
    uint16_t y_offset() const;
    uint8_t bits_per_pixel() const;
    uint16_t data() const { return static_cast<uint16_t>(addr + picture_header_bytes); }
};

// ((width * bits_per_pixel + 7) >> 3) * height, in 16 bits.
uint16_t picture_data_size(uint16_t width, uint16_t height, uint8_t bits_per_pixel);

void move_to(uint16_t x, uint16_t y);
Picture new_picture(uint8_t colour, uint16_t width, uint16_t height);
void draw_picture(Picture picture);

// What drawing a picture takes of it and of the mode, read once, for a
// picture drawn again and again at other places while neither it, its block
// nor the mode changes (the dissolve's cell): draw_planned(plan_draw(p)) at
// any position draws as draw_picture(p) there.
struct DrawPlan {
    Picture picture;         // none: nothing is drawn
    uint32_t available = 0;  // the bytes its block holds after the header
    uint16_t x_offset = 0, y_offset = 0, row_bytes = 0, height = 0;
    const uint8_t* source = nullptr;
    std::span<uint8_t> screen;
    // Drawn at row y and byte column c with y + height <= rows_end and
    // c < columns_end, the picture lies inside the screen and its block
    // holds its rows: no row needs a check of its own.
    uint32_t rows_end = 0, columns_end = 0;
    bool one_byte = false;  // one row of one byte (the dissolve's cell)
};
DrawPlan plan_draw(Picture picture);
void draw_planned(const DrawPlan& plan);
void draw_picture_pixels(Picture picture);
Picture capture_picture(uint16_t x, uint16_t y);

// Data-area byte blocks. move_bytes copies between areas that may overlap.
void move_bytes(uint16_t source, uint16_t destination, uint16_t count);
void fill_bytes(uint16_t destination, uint16_t count, uint8_t value);

}  // namespace graphics

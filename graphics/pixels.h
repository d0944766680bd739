// SPDX-License-Identifier: MIT
// Screen memory layout, the row tables, the pixel writers and plot.
//
// Every drawing operation finds a row of the screen through one of four
// constant row tables: entry i is the byte offset of row i in video memory.
// In the pixel modes i is the pixel row y, counted from 0 at the BOTTOM line;
// the hardware counts lines L = max y - y from the top.
//
//   table           modes  entries  entry i
//   text_rows       0, 1   100      i * 80 (doubled at use in mode 1)
//   block_rows      2, 3   100      (99 - i) * 80 (doubled at use in mode 3)
//   two_bank_rows   4, 5   200      L = 199 - i: (L & 1) * 0x2000 + (L >> 1) * 80
//   four_bank_rows  6      200      L = 199 - i: (L & 3) * 0x2000 + (L >> 2) * 160
//
// Pixels within a row, first pixel in the most significant bits:
//   modes 2, 3  pixel x is half of cell x >> 1: attribute byte (x | 1), even x
//               the high nibble (background, left), odd x the low nibble
//   mode 4      byte x >> 2, bits 7 - 2p and 6 - 2p, p = x & 3
//   mode 5      byte x >> 3, bit 7 - (x & 7)
//   mode 6      byte x >> 1, even x the high nibble
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace graphics {

namespace detail {
template <std::size_t N, typename Rule>
constexpr std::array<uint16_t, N> make_rows(Rule rule) {
    std::array<uint16_t, N> rows{};
    for (std::size_t i = 0; i < N; ++i) rows[i] = static_cast<uint16_t>(rule(unsigned(i)));
    return rows;
}
}  // namespace detail

inline constexpr std::array<uint16_t, 100> text_rows =
    detail::make_rows<100>([](unsigned i) { return i * 80; });
inline constexpr std::array<uint16_t, 100> block_rows =
    detail::make_rows<100>([](unsigned i) { return (99 - i) * 80; });
inline constexpr std::array<uint16_t, 200> two_bank_rows = detail::make_rows<200>([](unsigned i) {
    const unsigned line = 199 - i;
    return (line & 1) * 0x2000 + (line >> 1) * 80;
});
inline constexpr std::array<uint16_t, 200> four_bank_rows = detail::make_rows<200>([](unsigned i) {
    const unsigned line = 199 - i;
    return (line & 3) * 0x2000 + (line >> 2) * 160;
});

// Mode 4: the bits a pixel keeps of its byte, by p = x & 3, and the bits of
// colour c at p: c << (6 - 2p).
inline constexpr std::array<uint8_t, 4> four_colour_keep = {0x3F, 0xCF, 0xF3, 0xFC};
inline constexpr std::array<std::array<uint8_t, 4>, 4> four_colour_bits = {{
    {0x00, 0x00, 0x00, 0x00},
    {0x40, 0x10, 0x04, 0x01},
    {0x80, 0x20, 0x08, 0x02},
    {0xC0, 0x30, 0x0C, 0x03},
}};
// Mode 5: the bit of pixel q = x & 7, and its complement.
inline constexpr std::array<uint8_t, 8> two_colour_set = {0x80, 0x40, 0x20, 0x10,
                                                          0x08, 0x04, 0x02, 0x01};
inline constexpr std::array<uint8_t, 8> two_colour_clear = {0x7F, 0xBF, 0xDF, 0xEF,
                                                            0xF7, 0xFB, 0xFD, 0xFE};

// The pixel writers, one per layout, entered with row_table[y], x and a
// colour no higher than the mode's max_colour. Each one combines by
// exclusive-or when xor_mode is 1 and replaces the pixel's bits otherwise.
void write_pixel_none(uint16_t row_offset, uint16_t x, uint8_t colour);  // text modes
void write_pixel_blocks(uint16_t row_offset, uint16_t x, uint8_t colour);
void write_pixel_wide_blocks(uint16_t row_offset, uint16_t x, uint8_t colour);
void write_pixel_four_colour(uint16_t row_offset, uint16_t x, uint8_t colour);
void write_pixel_two_colour(uint16_t row_offset, uint16_t x, uint8_t colour);
void write_pixel_sixteen_colour(uint16_t row_offset, uint16_t x, uint8_t colour);

// Sets the current position, then plot_pixel there in draw_colour.
void plot(uint16_t x, uint16_t y);
// One pixel in draw_colour, dropped when off the clip window (compared
// unsigned, so negative coordinates are far off) or above max_colour.
void plot_pixel(uint16_t x, uint16_t y);

// Puts bytes into the screen row that starts at row_offset, from byte
// column onwards, replacing or exclusive-oring them. Bytes that would lie
// past the end of the row (row_bytes of the mode) or of the buffer are left
// out. Returns how many were written.
uint32_t put_row_bytes(std::span<uint8_t> screen, uint32_t row_offset, uint32_t column,
                       std::span<const uint8_t> bytes, bool exclusive_or);

}  // namespace graphics

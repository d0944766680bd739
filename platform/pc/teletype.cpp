// SPDX-License-Identifier: MIT
// The BIOS teletype (interrupt 10h, AH = 0Eh), through which DOS writes its
// console: one character at the BIOS cursor of page 0, in the current mode.
//
//   07h   the bell: the speaker sounds the beep tone for half a second
//   08h   one column back, never past the left edge; nothing is erased
//   0Ah   one row down; on the bottom row the screen scrolls up a row
//   0Dh   back to column 0
//   other the character is written and the cursor moves right; after the
//         last column it goes to the start of the next row (scrolling there)
//
// Text modes write the character byte and keep the cell's attribute; the row
// scrolled in is blank in the attribute of the cell at the cursor. Graphics
// modes draw the character's 8 x 8 glyph in colour 7 as far as the mode
// keeps it (3 in the four-colour modes, 1 in the two-colour mode), its other
// pixels 0; the row scrolled in is 0. The cursor lives in the BIOS data area
// (0040:0050 column, 0040:0051 row) and in CRT registers 0x0E/0x0F.
#include <algorithm>
#include <span>

#include "platform/pc/font8x8.h"
#include "platform/pc/machine_impl.h"

namespace pc {

namespace {

constexpr uint8_t console_colour = 7;  // the colour DOS gives the teletype
constexpr int text_rows = 25;
constexpr int glyph_lines = 8;
constexpr double bell_seconds = 0.5;

constexpr uint16_t cursor_column_at = 0x50;  // page 0's cursor in the BIOS data area
constexpr uint16_t cursor_row_at = 0x51;
constexpr uint16_t columns_at = 0x4A;
constexpr uint16_t page_start_at = 0x4E;

bool text_mode(uint8_t bios_mode) {
    return bios_mode <= 3;
}

// A graphics mode as the teletype draws in it: line L of the screen starts
// at (L mod banks) x 0x2000 + (L / banks) x bytes per line.
struct Graphics {
    std::span<uint8_t> memory;
    int bits_per_pixel = 0;  // 0: a mode without pixels the teletype knows
    int banks = 2;
    int bytes_per_line = 80;

    size_t line(int l) const {
        return size_t(l % banks) * 0x2000 + size_t(l / banks) * size_t(bytes_per_line);
    }
    size_t cell_bytes() const { return size_t(bits_per_pixel); }  // 8 pixels a cell
};

Graphics graphics_of(Machine::Impl& m) {
    switch (m.bios_mode) {
        case 4:
        case 5:
            return {m.memory.vram, 2};
        case 6:
            return {m.memory.vram, 1};
        case 9:
            return {m.memory.jr_page, 4, 4, 160};
        default:
            return {};
    }
}

// The glyph row as the mode packs it: each set pixel becomes the colour's
// bits, the leftmost pixel in the most significant bits.
void put_glyph_row(const Graphics& g, size_t at, uint8_t bits, uint8_t colour) {
    const int bpp = g.bits_per_pixel;
    const uint8_t pixel = uint8_t(colour & ((1 << bpp) - 1));
    uint32_t packed = 0;
    for (int x = 0; x < 8; ++x) packed = packed << bpp | ((bits & (0x80 >> x)) ? pixel : 0);
    for (size_t i = 0; i < g.cell_bytes(); ++i) {
        const size_t byte = at + i;
        if (byte < g.memory.size())
            g.memory[byte] = uint8_t(packed >> (8 * (g.cell_bytes() - 1 - i)));
    }
}

void scroll_up(Machine::Impl& m, int columns) {
    if (text_mode(m.bios_mode)) {
        const size_t page = m.memory.data_word(page_start_at);
        const size_t row_bytes = size_t(columns) * 2;
        const size_t cursor = page + (size_t(m.memory.bios_data[cursor_row_at]) * size_t(columns) +
                                      m.memory.bios_data[cursor_column_at]) *
                                         2;
        const uint8_t attribute = m.memory.vram[(cursor + 1) % m.memory.vram.size()];
        for (size_t i = 0; i < row_bytes * (text_rows - 1); ++i)
            m.memory.vram[(page + i) % m.memory.vram.size()] =
                m.memory.vram[(page + i + row_bytes) % m.memory.vram.size()];
        for (size_t i = 0; i < row_bytes; i += 2) {
            const size_t at = page + row_bytes * (text_rows - 1) + i;
            m.memory.vram[at % m.memory.vram.size()] = 0x20;
            m.memory.vram[(at + 1) % m.memory.vram.size()] = attribute;
        }
        m.run_cpu(m.cost.clear_word * row_bytes / 2 * text_rows);
        return;
    }
    const Graphics g = graphics_of(m);
    if (!g.bits_per_pixel) return;
    const int lines = text_rows * glyph_lines;
    for (int l = 0; l < lines; ++l) {
        const size_t to = g.line(l);
        if (l + glyph_lines < lines) {
            const size_t from = g.line(l + glyph_lines);
            std::copy_n(g.memory.begin() + long(from), g.bytes_per_line,
                        g.memory.begin() + long(to));
        } else {
            std::fill_n(g.memory.begin() + long(to), g.bytes_per_line, 0);
        }
    }
    m.run_cpu(m.cost.clear_word * size_t(g.bytes_per_line) / 2 * lines);
}

void put_character(Machine::Impl& m, uint8_t code, int column, int row, int columns) {
    if (text_mode(m.bios_mode)) {
        const size_t page = m.memory.data_word(page_start_at);
        m.memory.vram[(page + (size_t(row) * size_t(columns) + size_t(column)) * 2) %
                      m.memory.vram.size()] = code;
        return;
    }
    const Graphics g = graphics_of(m);
    if (!g.bits_per_pixel) return;
    for (int i = 0; i < glyph_lines; ++i) {
        const size_t at = g.line(row * glyph_lines + i) + size_t(column) * g.cell_bytes();
        put_glyph_row(g, at, font8x8[size_t(code) * 8 + size_t(i)], console_colour);
    }
}

void bell(Machine::Impl& m) {
    const uint8_t before = m.speaker.port();
    m.timer.control(0xB6);  // timer 2: low then high byte, mode 3
    m.timer.write(2, uint8_t(bios_beep_divisor));
    m.timer.write(2, uint8_t(bios_beep_divisor >> 8));
    m.speaker.write(uint8_t(before | speaker_gate | speaker_data));
    m.run_cpu(master_ticks(bell_seconds));
    m.speaker.write(before);
}

}  // namespace

void Machine::Impl::teletype(uint8_t code) {
    const int columns = std::max<int>(1, memory.data_word(columns_at));
    int column = memory.bios_data[cursor_column_at];
    int row = memory.bios_data[cursor_row_at];
    bool line_feed = false;
    switch (code) {
        case 0x07:
            bell(*this);
            return;
        case 0x08:
            if (column > 0) --column;
            break;
        case 0x0A:
            line_feed = true;
            break;
        case 0x0D:
            column = 0;
            break;
        default:
            put_character(*this, code, column, row, columns);
            if (++column >= columns) {
                column = 0;
                line_feed = true;
            }
            break;
    }
    if (line_feed) {
        if (row < text_rows - 1) {
            ++row;
        } else {
            scroll_up(*this, columns);
        }
    }
    memory.bios_data[cursor_column_at] = uint8_t(column);
    memory.bios_data[cursor_row_at] = uint8_t(row);
    const uint16_t location =
        uint16_t(memory.data_word(page_start_at) / 2 + row * columns + column);  // of page 0
    adapter.crtc[crtc_cursor_high] = uint8_t(location >> 8);
    adapter.crtc[crtc_cursor_low] = uint8_t(location);
}

}  // namespace pc

// SPDX-License-Identifier: MIT
// Text output: the write entry, the cursor, the character renderers of every
// mode, the cursor display and row clearing.
#include "graphics/text.h"

#include <algorithm>
#include <array>

#include "graphics/modes.h"
#include "graphics/pixels.h"
#include "platform/platform.h"

namespace graphics {

namespace {

constexpr uint16_t status_port = 0x3DA;
constexpr uint8_t status_display_inactive = 0x01;
constexpr uint8_t block_cell = 0xDE;  // the right-half block: background left, foreground right

// Background goes in the high nibble: background 1 with foreground 7 gives 0x17.
uint8_t attribute() {
    return static_cast<uint8_t>((gs.text_background << 4) | gs.text_foreground);
}

// The byte offset of the cursor's cell in the text modes.
uint32_t text_cell_offset() {
    // A row past the table takes 0x10000, more than any 16-bit table entry, instead of reading
    // beyond the array. Row 2, column 5 gives 160 + 10 = 170 in mode 0 and 320 + 10 = 330 in mode
    // 1.
    const uint32_t row =
        gs.cursor_row < gs.row_table.size() ? gs.row_table[gs.cursor_row] : 0x10000;
    return (gs.mode == 1 ? row * 2 : row) + 2u * gs.cursor_column;
}

// Byte i of the glyph whose data starts glyph_start bytes into the font.
uint8_t glyph_byte(uint16_t glyph_start, unsigned i) {
    return platform::peek(gs.font.data_segment,
                          static_cast<uint16_t>(gs.font.data_offset + glyph_start + i));
}

// Until a horizontal retrace has just begun, so that the cell is written
// while the adapter does not read video memory.
void wait_horizontal_retrace() {
    // Waiting for the bit to clear first makes the second wait end on a fresh edge; a retrace
    // already under way could be over before the cell is written.
    platform::poll_until(status_port, status_display_inactive, 0);
    platform::poll_until(status_port, status_display_inactive, status_display_inactive);
}

void draw_text_cell(uint8_t c) {
    const uint32_t offset = text_cell_offset();
    if (gs.mode == 1) wait_horizontal_retrace();
    const std::array<uint8_t, 2> cell = {c, attribute()};
    const std::span<uint8_t> screen = screen_buffer();
    // Safe form: a cursor placed off the grid by hand writes nothing outside the buffer.
    if (offset + 1 < screen.size()) std::copy(cell.begin(), cell.end(), &screen[offset]);
    platform::spend(platform::Work::text_cell);
}

// Modes 4, 5 and 6: one access of 2, 1 or 4 bytes per glyph row.
void draw_glyph_rows(uint16_t glyph_start) {
    const std::span<uint8_t> screen = screen_buffer();
    // Rows count up from the bottom, so glyph row i lies at top - i. With clip_max_y 199, text row
    // 1 starts at y 191; text row 25 wraps to 65535 and fails the table test below.
    const uint16_t top = static_cast<uint16_t>(gs.clip_max_y - 8 * gs.cursor_row);
    const uint8_t fg = gs.text_foreground, bg = gs.text_background;
    for (unsigned i = 0; i < 8; ++i) {
        const uint16_t y = static_cast<uint16_t>(top - i);
        if (y >= gs.row_table.size()) continue;
        const uint8_t bits = glyph_byte(glyph_start, i);
        std::array<uint8_t, 4> bytes{};
        uint32_t count = 0;
        if (gs.mode == 4) {
            uint16_t word = 0;
            // Each font bit widens to two pixel bits, leftmost first: bits 0xF0 with fg 3 and bg 0
            // give 0xFF00, stored high byte first. Both colours must fit in two bits.
            for (int b = 7; b >= 0; --b) word = uint16_t(word << 2 | ((bits >> b) & 1 ? fg : bg));
            bytes = {uint8_t(word >> 8), uint8_t(word)};
            count = 2;
        } else if (gs.mode == 5) {
            // One bit a pixel leaves no room for two free colours: the background is ignored, and
            // foreground 0 inverts the glyph so that it shows as clear pixels on set ones.
            bytes[0] = fg != 0 ? bits : uint8_t(~bits);
            count = 1;
        } else {
            // Four pixels fill a 16-bit word, so the glyph row is built in halves, bits 7 to 4 and
            // then 3 to 0. Bits 0xA0 with fg 15 and bg 1 give F1 F1 11 11.
            for (unsigned half = 0; half < 2; ++half) {
                uint16_t word = 0;
                for (int b = 7 - 4 * int(half); b >= 4 - 4 * int(half); --b) {
                    word = uint16_t(word << 4 | ((bits >> b) & 1 ? fg : bg));
                }
                bytes[2 * half] = uint8_t(word >> 8);
                bytes[2 * half + 1] = uint8_t(word);
            }
            count = 4;
        }
        // Eight pixels take count bytes, so the column scales by count: column 10 starts at byte
        // 20 in mode 4. Background bits are written or exclusive-ored along with the foreground.
        put_row_bytes(screen, gs.row_table[y], uint32_t(gs.cursor_column) * count,
                      std::span(bytes).first(count), gs.xor_mode == 1);
    }
    platform::spend(platform::Work::glyph_row, 8);
}

// Modes 2 and 3: pixel by pixel through the mode's writer, colour-range
// tested but not clipped.
void draw_glyph_pixels(uint16_t glyph_start) {
    const FontInfo& font = gs.font;
    // Glyph rows start on whole bytes, so a width of 9 takes 2 bytes a row.
    const unsigned bytes_per_row = (font.glyph_width + 7u) / 8u;
    for (unsigned i = 0; i < font.glyph_height; ++i) {
        const uint16_t y =
            static_cast<uint16_t>(gs.clip_max_y - font.glyph_height * gs.cursor_row - i);
        for (unsigned j = 0; j < font.glyph_width; ++j) {
            const uint8_t bits = glyph_byte(glyph_start, i * bytes_per_row + j / 8);
            const uint8_t colour =
                (bits >> (7 - j % 8)) & 1 ? gs.text_foreground : gs.text_background;
            // Charged before the tests, so pixels that are then skipped cost the same.
            platform::spend(platform::Work::pixel);
            if (colour > gs.max_colour) continue;
            if (y >= gs.row_table.size()) continue;  // Safe form: a cursor off the grid
            gs.pixel_writer(gs.row_table[y], uint16_t(font.glyph_width * gs.cursor_column + j),
                            colour);
        }
    }
}

int write_text(std::string_view text) {
    // Going through write_handle means text reaches the screen renderer only after
    // install_screen_write; until then it goes to dos_write.
    return write_handle(1, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

}  // namespace

int screen_write(int handle, std::span<const uint8_t> buffer) {
    if (handle != 1) return platform::dos_write(handle, buffer);
    for (const uint8_t byte : buffer) {
        if (byte == 0x0A) {
            // On the last row this passes a row beyond last_row, which set_cursor turns into 0: a
            // line feed there goes to the top and nothing scrolls.
            set_cursor(uint8_t(gs.cursor_row + 1), 0);
        } else if (byte == 0x08) {
            // Backspace moves only; it erases nothing.
            if (gs.cursor_column > 0) {
                set_cursor(gs.cursor_row, uint8_t(gs.cursor_column - 1));
            } else {
                // From row 0 the subtraction gives 255, which set_cursor turns back into row 0, so
                // the cursor lands at the end of that same row.
                set_cursor(uint8_t(gs.cursor_row - 1), gs.last_column);
            }
        } else {
            put_char(byte);  // every other byte is drawn, carriage return included
        }
    }
    return static_cast<int>(buffer.size());
}

int write_handle(int handle, std::span<const uint8_t> buffer) {
    return gs.screen_write_installed ? screen_write(handle, buffer)
                                     : platform::dos_write(handle, buffer);
}

void install_screen_write() {
    gs.screen_write_installed = true;
}

void select_builtin_font() {
    gs.font = FontInfo{};
    // Derived from the clip window and the font, so the window must be set first: clip_max_x 319
    // with glyphs 8 wide gives last column 39.
    gs.last_column = static_cast<uint8_t>((gs.clip_max_x + 1) / gs.font.glyph_width - 1);
    gs.last_row = static_cast<uint8_t>((gs.clip_max_y + 1) / gs.font.glyph_height - 1);
}

void put_char(uint8_t c) {
    // Drawing and advancing form one step between cli and sti, so an interrupt handler does not
    // find the character drawn and the cursor not yet moved.
    platform::cli();
    draw_char(c);
    advance_cursor();
    platform::sti();
}

void advance_cursor() {
    if (gs.cursor_column + 1 <= gs.last_column) {
        ++gs.cursor_column;
        return;
    }
    // After the last column of the last row the cursor returns to column 0 of that row, so further
    // text overwrites it; a line feed there goes to row 0 instead.
    gs.cursor_column = 0;
    if (gs.cursor_row + 1 <= gs.last_row) ++gs.cursor_row;
}

void set_cursor(uint16_t row, uint16_t column) {
    // Only the low bytes count, and a value out of range becomes 0 rather than the nearest edge:
    // column 85 with last_column 79 gives 0.
    const uint8_t r = static_cast<uint8_t>(row);
    const uint8_t c = static_cast<uint8_t>(column);
    gs.cursor_column = c > gs.last_column ? 0 : c;
    gs.cursor_row = r > gs.last_row ? 0 : r;
}

void draw_char(uint8_t c) {
    platform::spend(platform::Work::call);
    if (gs.mode <= 1) {
        draw_text_cell(c);
        return;
    }
    // A code below first_code wraps to a high number, so one comparison covers both ends: with
    // first_code 32, code 10 becomes 234. put_char still advances past an undrawn character.
    const uint8_t g = static_cast<uint8_t>(c - gs.font.first_code);
    if (g >= gs.font.glyph_count) return;  // no glyph: nothing drawn
    const uint16_t glyph_start = static_cast<uint16_t>(g * gs.font.bytes_per_glyph);
    if (gs.mode <= 3) {
        draw_glyph_pixels(glyph_start);
    } else {
        draw_glyph_rows(glyph_start);
    }
}

void toggle_cursor() {
    if (gs.mode <= 1) {
        // The cursor location counts cells of two bytes, hence the halving. A cursor already at
        // this cell is moved to 0xFFFF, which hides it; any other location is replaced by this
        // cell.
        const uint16_t cell = static_cast<uint16_t>(text_cell_offset() / 2);
        write_cursor_location(read_cursor_location() == cell ? 0xFFFF : cell);
        return;
    }
    // Drawing by exclusive-or makes a second call restore the pixels, provided the cursor
    // position, glyph, font and text colours are unchanged between the two. The caller's xor_mode
    // is put back afterwards.
    const uint8_t saved = gs.xor_mode;
    gs.xor_mode = 1;
    draw_char(gs.cursor_glyph);
    gs.xor_mode = saved;
}

void clear_text_row(uint16_t row) {
    const uint8_t r = static_cast<uint8_t>(row);
    const std::span<uint8_t> screen = screen_buffer();
    std::array<uint8_t, 160> bytes{};
    const uint32_t row_bytes = current_mode().row_bytes;
    const auto fill_cells = [&](uint8_t character, uint8_t attr) {
        for (uint32_t i = 0; i < row_bytes; i += 2) {
            bytes[i] = character;
            bytes[i + 1] = attr;
        }
    };
    // This is a view of bytes, not a copy, so the fills below show through it. The mode's
    // row_bytes must not exceed the 160 bytes of the array.
    const std::span<const uint8_t> line = std::span(bytes).first(row_bytes);
    uint32_t written = 0;
    if (gs.mode <= 1) {
        wait_vertical_retrace();
        fill_cells(0x20, attribute());
        if (r < gs.row_table.size()) {
            // Clearing passes false and so replaces what is there, even while xor_mode is 1.
            written = put_row_bytes(screen, uint32_t(gs.row_table[r]) * (gs.mode == 1 ? 2 : 1), 0,
                                    line, false);
        }
        platform::spend(platform::Work::fill_byte, written);
        return;
    }
    if (gs.mode == 3) wait_retrace_if_needed();
    if (gs.mode <= 3) {
        // Both nibbles get the background, so the two halves of the block match: background 3
        // gives 0x33.
        fill_cells(block_cell, static_cast<uint8_t>(gs.text_background * 0x11));
    } else {
        const uint8_t bg = gs.text_background;
        // The multiplier repeats the colour across the byte: 2 * 0x55 is 0xAA, four pixels of
        // colour 2, and 5 * 0x11 is 0x55, two pixels of colour 5.
        const uint8_t value = gs.mode == 4   ? static_cast<uint8_t>(bg * 0x55)
                              : gs.mode == 5 ? (bg == 1 ? 0xFF : bg)
                                             : static_cast<uint8_t>(bg * 0x11);
        bytes.fill(value);
    }
    const uint16_t top = static_cast<uint16_t>(gs.clip_max_y - gs.font.glyph_height * r);
    for (unsigned i = 0; i < gs.font.glyph_height; ++i) {
        const uint16_t y = static_cast<uint16_t>(top - i);
        // Safe form: a row number past the grid clears nothing off the screen.
        if (y > gs.clip_max_y || y >= gs.row_table.size()) continue;
        const uint32_t offset = uint32_t(gs.row_table[y]) * (gs.mode == 3 ? 2 : 1);
        written += put_row_bytes(screen, offset, 0, line, false);
    }
    platform::spend(platform::Work::fill_byte, written);
}

void print_centred(uint16_t row, std::string_view text) {
    clear_text_row(row);
    // With 80 columns, 11 characters start at (80 - 11) / 2 = 34. Text longer than the row wraps
    // the subtraction: 50 characters in 40 columns give 32763, whose low byte 251 set_cursor turns
    // into column 0.
    const uint16_t column =
        static_cast<uint16_t>(uint16_t(gs.last_column + 1 - uint16_t(text.size())) / 2);
    set_cursor(row, column);
    print_string(text);
}

int print_string(std::string_view text) {
    return write_text(text);
}

int put_line(std::string_view text) {
    const int first = write_text(text);
    // The line feed is sent even when the text came up short; either shortfall makes the result
    // -1.
    const int second = write_text("\n");
    return first != int(text.size()) || second != 1 ? -1 : 0;
}

}  // namespace graphics

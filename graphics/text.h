// SPDX-License-Identifier: MIT
// Text output on the screen in every mode, through the run-time's write entry.
//
// The text grid is columns 0..last_column and rows 0..last_row of 8 x 8
// cells, row 0 at the top in every mode. The text modes write character
// cells; the pixel modes draw the glyphs of the machine's 8 x 8 character set
// (the ROM at F000:FA6E, codes 0 to 127). There is no scrolling: the cursor
// wraps to row 0.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace graphics {

// The run-time's write entry once set_mode has installed it: handle 1 is
// drawn at the text cursor, every other handle goes to the DOS write.
int screen_write(int handle, std::span<const uint8_t> buffer);
// What the run-time's standard output goes through: DOS until the first set_mode.
int write_handle(int handle, std::span<const uint8_t> buffer);
// set_mode installs screen_write for the rest of the run.
void install_screen_write();

// The built-in font into GraphicsState, and the text grid of the mode from it.
void select_builtin_font();

void put_char(uint8_t c);
void advance_cursor();
void set_cursor(uint16_t row, uint16_t column);
void draw_char(uint8_t c);
void toggle_cursor();
void clear_text_row(uint16_t row);
void print_centred(uint16_t row, std::string_view text);
int print_string(std::string_view text);
int put_line(std::string_view text);

}  // namespace graphics

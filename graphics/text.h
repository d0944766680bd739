// Text output on the screen in every mode, through the run-time's write entry.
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

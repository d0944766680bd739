// SPDX-License-Identifier: MIT
// The first-run setup: the instructions, the default-name question, the
// three-line editor, the confirmation, and the store name saved as a picture.
#include "control/setup.h"

#include <string>
#include <string_view>

#include "control/demo.h"
#include "control/save_name.h"
#include "graphics/modes.h"
#include "graphics/picture.h"
#include "graphics/text.h"
#include "music/delay.h"
#include "piclib/piclib.h"
#include "platform/platform.h"
#include "runtime/heap.h"
#include "scenes/storyboard.h"

namespace control {

namespace {

using graphics::gs;

constexpr uint8_t field_first_row = 6;
constexpr uint8_t field_column = 10;
constexpr uint8_t field_length = 18;

// Editor keys as read_key delivers them: extended keys are their scan code + 0x80.
constexpr uint16_t key_backspace = 0x08;
constexpr uint16_t key_enter = 0x0D;
constexpr uint16_t key_up = 0xC8;
constexpr uint16_t key_down = 0xD0;
constexpr uint16_t key_left = 0xCB;
constexpr uint16_t key_right = 0xCD;

enum class Step : uint8_t { instructions, editor, confirmation };

uint8_t upper_case(uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c;
}

// Shows the cursor at (row, column), reads one byte without echo, hides it again.
uint8_t read_answer(uint8_t row, uint8_t column) {
    graphics::set_cursor(row, column);
    graphics::toggle_cursor();
    const uint8_t key = platform::dos_read_key();
    graphics::toggle_cursor();
    return key;
}

// T and D: the instructions and the default-name question. True when the
// default name was taken.
bool ask_for_default() {
    store_lines = {};
    clear_text_rows(3, 10);
    gs.text_foreground = 15;
    graphics::set_cursor(3, 10);
    graphics::put_line("Before you can use this program for the first time, you must");
    graphics::set_cursor(4, 10);
    graphics::put_line("choose a store name.  You can enter your own store name or");
    graphics::set_cursor(5, 10);
    graphics::put_line("use the default name provided.\n");
    graphics::set_cursor(7, 10);
    graphics::put_line("The default name is \"your dealer\".\n");
    graphics::set_cursor(9, 10);
    graphics::print_string("Do you want to use the default name (Y/N)? ");
    const uint8_t row = gs.cursor_row;
    const uint8_t column = gs.cursor_column;
    for (;;) {
        show_letter_hint();
        const uint8_t key = upper_case(read_answer(row, column));
        graphics::clear_text_row(24);
        if (key == 'N') return false;
        if (key == 'Y') {
            constexpr std::string_view default_name = "your dealer";
            std::copy(default_name.begin(), default_name.end(), store_lines[0].begin());
            store_lines[0][default_name.size()] = 0;
            return true;
        }
        music::beep();
    }
}

void draw_underscore_at(uint8_t line, uint8_t position) {
    graphics::set_cursor(field_first_row + line, field_column + position);
    graphics::put_char('_');
}

// E and K: three empty fields, then keys until Enter leads to the confirmation.
void edit_store_name() {
    store_lines = {};
    clear_text_rows(3, 10);
    gs.text_foreground = 15;
    graphics::set_cursor(3, 10);
    graphics::put_line("Type the name of your store EXACTLY as you want it to appear.");
    gs.text_foreground = 14;
    graphics::print_centred(21, "Type your title, then press \x11\xC4\xD9.");
    graphics::print_centred(22, "Use \x11\xC4\xC4 for corrections.  ");
    graphics::print_centred(23,
                            "Use the \x18 and \x19 keys to move the cursor to the desired line.");
    graphics::print_centred(24,
                            "Use the \x1A and \x1B keys to move the cursor to the desired column");
    gs.text_foreground = 15;
    for (uint8_t line = 0; line < 3; ++line) {
        graphics::set_cursor(field_first_row + line, field_column);
        for (uint8_t i = 0; i < field_length; ++i) graphics::put_char('_');
    }

    uint8_t line = 0;
    uint8_t position = 0;
    for (;;) {
        graphics::set_cursor(field_first_row + line, field_column + position);
        graphics::toggle_cursor();
        const uint16_t key = read_key();
        graphics::toggle_cursor();
        switch (key) {
            case key_backspace:
                if (line == 0 && position == 0) {
                    music::beep();
                    break;
                }
                if (position == 0) {
                    --line;
                    position = field_length - 1;
                } else {
                    --position;
                }
                store_lines[line][position] = 0;
                draw_underscore_at(line, position);
                break;
            case key_enter:
                if (line == 0 && position == 0) {
                    music::beep();
                    break;
                }
                return;
            case key_up:
                if (line == 0)
                    music::beep();
                else
                    --line;
                break;
            case key_down:
                if (line == 2)
                    music::beep();
                else
                    ++line;
                break;
            case key_left:
                if (position == 0)
                    music::beep();
                else
                    --position;
                break;
            case key_right:
                if (position >= field_length - 1)
                    music::beep();
                else
                    ++position;
                break;
            default:
                if (key < 0x20 || key > 'z' || position == field_length) {
                    music::beep();
                    break;
                }
                graphics::put_char(static_cast<uint8_t>(key));
                store_lines[line][position] = static_cast<uint8_t>(key);
                ++position;
                if (position == field_length && line < 2) {
                    ++line;
                    position = 0;
                }
                break;
        }
    }
}

// C: true for Y, false for N; any other key asks again, without a beep.
bool confirm() {
    for (;;) {
        clear_text_rows(20, 24);
        graphics::set_cursor(11, 10);
        graphics::print_string("Are you sure (Y/N)? ");
        const uint8_t row = gs.cursor_row;
        const uint8_t column = gs.cursor_column;
        show_letter_hint();
        const uint8_t key = read_answer(row, column);
        graphics::clear_text_row(24);
        graphics::clear_text_row(11);
        if (key == 'n' || key == 'N') return false;
        if (key == 'y' || key == 'Y') return true;
    }
}

std::string_view line_text(const std::array<uint8_t, 20>& line) {
    size_t length = 0;
    while (length < line.size() && line[length] != 0) ++length;
    return std::string_view(reinterpret_cast<const char*>(line.data()), length);
}

// S: the greeting and the three lines drawn on white, captured and saved.
void render_and_save() {
    piclib::plopen("chappic");
    constexpr scenes::storyboard::Shown shown = scenes::storyboard::greeting;
    const graphics::Picture greeting = piclib::pload(shown.pattern);
    graphics::set_mode(4);
    graphics::select_palette(5);
    graphics::clear_screen(3);
    gs.text_foreground = 0;
    gs.text_background = 3;
    graphics::move_to(shown.place.x, shown.place.y);
    graphics::draw_picture(greeting);
    runtime::release(greeting.addr);
    for (uint8_t i = 0; i < 3; ++i) {
        graphics::set_cursor(10 + 2 * i, 9);
        graphics::print_string(line_text(store_lines[i]));
    }
    graphics::move_to(72, 80);
    const graphics::Picture name = graphics::capture_picture(215, 163);
    save_store_name(name);
    runtime::release(name.addr);
}

}  // namespace

uint16_t read_key() {
    const uint8_t key = platform::dos_read_key();
    if (key != 0) return key;
    return static_cast<uint16_t>(platform::dos_read_key() + 0x80);
}

void show_letter_hint() {
    gs.text_foreground = 14;
    graphics::print_centred(24, "Type a letter.");
    gs.text_foreground = 15;
}

void clear_text_rows(uint16_t first, uint16_t last) {
    for (uint16_t row = first; row <= last; ++row) graphics::clear_text_row(row);
}

void first_run_setup() {
    graphics::set_mode(1);
    graphics::set_background(1);
    graphics::clear_screen(1);
    gs.text_background = 1;
    gs.text_foreground = 14;
    graphics::print_centred(1, "INSTRUCTIONS");

    bool custom = false;
    Step step = Step::instructions;
    for (;;) {
        if (step == Step::instructions) {
            custom = !ask_for_default();
            step = custom ? Step::editor : Step::confirmation;
        } else if (step == Step::editor) {
            edit_store_name();
            step = Step::confirmation;
        } else if (confirm()) {
            break;
        } else {
            step = custom ? Step::editor : Step::instructions;
        }
    }
    render_and_save();
}

}  // namespace control

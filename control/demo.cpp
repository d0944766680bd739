// SPDX-License-Identifier: MIT
// demo_main: the music question, the arming of Ctrl-Break and the melody,
// the title, and the endless cycle of the four scenes.
#include "control/demo.h"

#include "control/breaks.h"
#include "control/setup.h"
#include "graphics/modes.h"
#include "graphics/picture.h"
#include "graphics/text.h"
#include "music/delay.h"
#include "music/sequencer.h"
#include "piclib/piclib.h"
#include "platform/platform.h"
#include "runtime/heap.h"
#include "scenes/scenes.h"
#include "scenes/storyboard.h"

namespace control {

namespace {

constexpr uint8_t attribute_ordinary_files = 0;

uint8_t upper_case(uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c;
}

// The music prompt: Y or N, anything else beeps and asks again.
uint16_t ask_for_music() {
    graphics::set_mode(0);
    graphics::set_background(1);
    graphics::clear_screen(1);
    graphics::gs.text_background = 1;
    graphics::gs.text_foreground = 15;
    graphics::print_centred(12, "Do you want music (Y/N)? ");
    const uint8_t answer_row = graphics::gs.cursor_row;
    const uint8_t answer_column = graphics::gs.cursor_column;
    show_letter_hint();
    for (;;) {
        graphics::set_cursor(answer_row, answer_column);
        graphics::toggle_cursor();
        const uint8_t key = upper_case(platform::dos_read_key());
        graphics::toggle_cursor();
        if (key == 'N') return 0;
        if (key == 'Y') return 1;
        music::beep();
    }
}

}  // namespace

void open_the_show() {
    enable_break_check();
    if (music_on == 1) {
        install_break_handler();
        music::music_install();
        music::music_start();
    }
    piclib::plopen("chappic");
    scenes::title_screen();

    graphics::set_mode(4);
    graphics::select_palette(5);
    graphics::clear_screen(1);
    constexpr scenes::storyboard::Shown shown = scenes::storyboard::opening;
    const graphics::Picture opening = piclib::pload(shown.pattern);
    graphics::move_to(shown.place.x, shown.place.y);
    graphics::draw_picture(opening);
    runtime::release(opening.addr);
}

void begin_pass(bool first_pass) {
    if (pass_listener) pass_listener(first_pass);
    runtime::heap_reset();
    if (music_on == 1 && !first_pass) music::music_start();
}

void demo_main(int, char**) {
    if (!platform::dos_find_first("dealer.pic", attribute_ordinary_files)) {
        store_lines = {};
        first_run_setup();
    }
    music_on = ask_for_music();
    open_the_show();
    for (bool first_pass = true;; first_pass = false) {
        begin_pass(first_pass);
        for (const auto scene : cycle_scenes) scene();
    }
}

}  // namespace control

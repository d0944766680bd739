// SPDX-License-Identifier: MIT
// The path animation scene: frames in place, along the path of "xccc.dat"
// and "yccc.dat", and out to the right, under falling dots; then the screen
// dissolves and "chap0" scrolls in for the next pass.
#include "graphics/modes.h"
#include "graphics/pixels.h"
#include "piclib/piclib.h"
#include "platform/platform.h"
#include "runtime/heap.h"
#include "runtime/runtime.h"
#include "scenes/random.h"
#include "scenes/scenes.h"
#include "scenes/stage.h"
#include "scenes/storyboard.h"
#include "scenes/transitions.h"

namespace scenes {

namespace sb = storyboard;

namespace {

constexpr uint16_t path_entries = 196;
constexpr uint16_t path_file_bytes = 393;  // the 393rd byte is read and not used

void plot_dot(int i, uint16_t y) {
    graphics::plot(dot_x[i], y);
    graphics::plot(static_cast<uint16_t>(dot_x[i] + 1), y);
}

// A zeroed block with the first bytes of the file; missing bytes stay 0.
uint16_t read_path(const char* file_name) {
    const int handle = runtime::open_file(file_name, false);
    const uint16_t block = runtime::alloc(path_file_bytes);
    // Safe form: a path file that cannot be opened is not read; its entries stay 0.
    if (handle >= 0) {
        platform::dos_read(handle, runtime::bytes_at(block, path_file_bytes));
        runtime::close_file(handle);
    }
    return block;
}

uint16_t path_entry(uint16_t path, uint16_t n) {
    return runtime::word_at(static_cast<uint16_t>(path + 2 * n));
}

// Frame n at (x, y), and the dots fall one line over it.
void draw_frame(int16_t n, uint16_t x, uint16_t y) {
    frame_number = n;
    show_once(picture_name("skr###", static_cast<uint16_t>(frame_number)).view(), x, y);
    step_falling_dots();
}

}  // namespace

void start_falling_dots() {
    graphics::gs.draw_colour = 3;
    for (int i = 0; i < falling_dot_count; ++i) {
        dot_y[i] =
            static_cast<uint16_t>(199 - rand_below(static_cast<uint16_t>(200 - dot_floor[i])));
        plot_dot(i, dot_y[i]);
    }
}

void step_falling_dots() {
    for (int i = 0; i < falling_dot_count; ++i) {
        const uint16_t old_y = dot_y[i];
        const uint16_t new_y = old_y == dot_floor[i] ? 199 : static_cast<uint16_t>(old_y - 1);
        graphics::gs.draw_colour = 1;
        plot_dot(i, old_y);
        graphics::gs.draw_colour = 3;
        plot_dot(i, new_y);
        dot_y[i] = new_y;
    }
}

void scene_skpic() {
    start_falling_dots();
    path_x = read_path("xccc.dat");
    path_y = read_path("yccc.dat");

    for (int16_t n = sb::skater_ready.first; n <= sb::skater_ready.last; ++n) {
        draw_frame(n, sb::skater_ready.place.x, sb::skater_ready.place.y);
        wait(8000, 1000);
    }
    for (int16_t n = 0; n < static_cast<int16_t>(path_entries); ++n) {
        draw_frame(n, path_entry(path_x, n), path_entry(path_y, n));
        const bool brisk = (n >= 75 && n <= 113) || (n >= 171 && n <= 195);
        if (brisk) {
            wait(4000, 0);
        } else {
            wait(8000, 1000);
        }
    }
    for (int i = 0; i < 30; ++i) {
        step_falling_dots();
        wait(16000, 2000);
    }
    constexpr sb::Shown leaving = sb::skater_exit;
    for (int16_t k = 0; k <= leaving.last - leaving.first; ++k) {
        draw_frame(static_cast<int16_t>(leaving.first + k),
                   static_cast<uint16_t>(leaving.place.x + leaving.x_step * k),
                   static_cast<uint16_t>(leaving.place.y + leaving.y_half_step * k / 2));
        wait(8000, 1000);
    }
    frame_number = 241;
    runtime::release(path_x);
    runtime::release(path_y);
    path_x = path_y = 0;

    piclib::plopen("chappic");
    graphics::gs.draw_colour = 1;
    dissolve_at(0, 23, 320, 177, 8, 4);
    const graphics::Picture chap0 = load("chap0");
    scroll(chap0, sb::closing_scroll.place.y);
    release(chap0);
}

}  // namespace scenes

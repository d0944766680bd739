// SPDX-License-Identifier: MIT
// The board and store-name scene: a board scrolls in, a figure moves and is
// blotted out, a trampoline plays, the store name emerges on a panel, and
// the board is dissolved away under a snow picture.
#include "scenes/bpic.h"

#include <array>

#include "graphics/modes.h"
#include "piclib/piclib.h"
#include "platform/platform.h"
#include "runtime/heap.h"
#include "runtime/runtime.h"
#include "scenes/scenes.h"
#include "scenes/stage.h"
#include "scenes/storyboard.h"
#include "scenes/transitions.h"

namespace scenes {

namespace sb = storyboard;

namespace {

void step_wait() {
    wait(15000, 5000);
}

void show_store_name() {
    graphics::move_to(sb::store_name_place.x, sb::store_name_place.y);
    const graphics::Picture name{runtime::alloc(store_name_bytes)};
    // Safe form: a missing "dealer.pic", or one whose header does not describe
    // its 3,035 bytes, leaves the name out; the panel stays.
    if (read_store_name(name.addr)) {
        reveal_prepare(name);
        reveal_at(name, sb::store_name_place.x, sb::store_name_place.y, 200);
    }
    release(name);
}

}  // namespace

bool read_store_name(uint16_t block) {
    const int handle = runtime::open_file(sb::store_name_file, false);
    if (handle < 0) return false;
    platform::dos_read(handle, runtime::bytes_at(block, store_name_bytes));
    runtime::close_file(handle);
    // The header is used as the picture's own. Safe form: it must describe the
    // 3,035 bytes read and have pixels (byte 10 is not 0, the mark of no
    // record), and its pixels must lie inside those bytes, so that no reveal
    // reads or writes beyond the block; the drawing rules keep it on the screen.
    const graphics::Picture name{block};
    const uint32_t row_bytes = (uint32_t(name.width()) * name.bits_per_pixel() + 7) >> 3;
    return name.size() == store_name_bytes && name.bits_per_pixel() != 0 &&
           row_bytes * name.height() <= store_name_bytes - graphics::picture_header_bytes;
}

void scene_bpic() {
    piclib::plopen("bpic");
    const graphics::Picture board = load("board");
    scroll(board, sb::board.place.y);
    release(board);

    // Two more steps left above the bottom 16 lines, the right edge in colour 1.
    const graphics::Picture edge = graphics::new_picture(1, 4, 200);
    for (int i = 0; i < 2; ++i) {
        graphics::move_to(4, 16);
        const graphics::Picture moving = graphics::capture_picture(319, 199);
        graphics::move_to(0, 16);
        graphics::wait_vertical_retrace();
        graphics::draw_picture(moving);
        graphics::move_to(316, 0);
        graphics::draw_picture(edge);
        runtime::release(moving.addr);
        step_wait();
    }
    release(edge);

    std::array<graphics::Picture, 5> tramp{};
    for (uint16_t i = 0; i < tramp.size(); ++i)
        tramp[i] = load(picture_name(sb::elf.pattern, i).view());
    const graphics::Picture midgit = load("midgit");
    // The figure moves by single pixels, so it is plotted, not copied.
    for (uint16_t i = 0; i < sb::robin.steps; ++i) {
        show_pixels(midgit, static_cast<uint16_t>(sb::robin.place.x + sb::robin.x_step * i),
                    sb::robin.place.y);
        step_wait();
    }
    release(midgit);
    const graphics::Picture eraser = graphics::new_picture(1, 8, 10);
    show_pixels(eraser, 0, sb::robin.place.y);
    release(eraser);
    pause(7, 4);

    for (uint16_t i = 1; i <= 4; ++i) {
        show(tramp[i], sb::elf.place.x, sb::elf.place.y);
        step_wait();
    }
    graphics::gs.draw_colour = 3;
    dissolve_at(140, 59, 112, 76, 15, 8);
    show_store_name();
    for (uint16_t i = 4; i-- > 0;) {
        show(tramp[i], sb::elf.place.x, sb::elf.place.y);
        step_wait();
    }
    for (const graphics::Picture picture : tramp) release(picture);

    std::array<graphics::Picture, 4> closing{};
    for (uint16_t i = 0; i < 3; ++i)
        closing[i] = load(picture_name(sb::elf_leaving.pattern, i).view());
    closing[3] = graphics::new_picture(1, 40, 140);  // blanks x 0 ... 39, y 20 ... 159
    for (const graphics::Picture picture : closing) {
        show(picture, sb::elf_leaving.place.x, sb::elf_leaving.place.y);
        release(picture);
        wait(20000, 15000);
    }

    graphics::gs.draw_colour = 1;
    piclib::plopen("skpic");
    pause(2, 1);
    dissolve_at(116, 16, 196, 160, 15, 8);

    const graphics::Picture snow = load("snow");
    reveal_prepare(snow);
    reveal_at(snow, sb::snow.place.x, sb::snow.place.y, 200);
    release(snow);
    reveal_release();
}

}  // namespace scenes

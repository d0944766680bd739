// SPDX-License-Identifier: MIT
// The box and doll scene: a box emerges, a doll walks out and on the spot
// while the box glides away and two pictures glide in; six pictures close it.
#include <array>

#include "graphics/modes.h"
#include "piclib/piclib.h"
#include "runtime/heap.h"
#include "scenes/scenes.h"
#include "scenes/stage.h"
#include "scenes/storyboard.h"
#include "scenes/transitions.h"

namespace scenes {

namespace sb = storyboard;

namespace {

graphics::Picture sur0a{};  // carried along while "sur0b" enters

void step_wait() {
    wait(15000, 5000);
}

// The walking doll, the frame of this step, at x on the doll's line.
void doll_at(uint16_t x) {
    show(doll_frames[doll_step % 4], x, sb::doll_y);
}

}  // namespace

void scroll_in_with_doll(graphics::Picture picture, uint16_t row, bool carry_sur0a) {
    // Safe form: a picture without rows has no row length, so nothing scrolls.
    if (picture.height() == 0) return;
    const uint16_t columns = scroll_columns(picture);
    const graphics::Picture strip = make_scroll_strip(picture);
    uint16_t entry = 316;
    uint16_t follower_x = sb::sleigh_carried.place.x;
    for (uint16_t c = 0; c < columns; ++c) {
        fill_scroll_strip(strip, picture, c);
        // Only the part from `entry` rightwards moves: it widens by 4 pixels a step.
        graphics::move_to(entry, row);
        const graphics::Picture moving = graphics::capture_picture(319, 199);
        graphics::move_to(static_cast<uint16_t>(entry - 4), row);
        graphics::wait_vertical_retrace();
        graphics::draw_picture(moving);
        graphics::move_to(316, row);
        graphics::draw_picture(strip);
        runtime::release(moving.addr);
        if (carry_sur0a) {
            show(sur0a, follower_x, sb::sleigh_carried.place.y);
            follower_x = static_cast<uint16_t>(follower_x + sb::sleigh_carried.x_step);
        }
        doll_at(sb::doll_xs[3]);
        entry = static_cast<uint16_t>(entry - 4);
        step_wait();
        ++doll_step;
    }
    runtime::release(strip.addr);
}

void scene_dollpic() {
    piclib::plopen("dollpic");

    const graphics::Picture box = load("box");
    reveal_prepare(box);
    reveal_at(box, sb::box.place.x, sb::box.place.y, 200);
    release(box);

    for (uint16_t i = 0; i < 4; ++i) doll_frames[i] = load(picture_name("doll#", i).view());

    // The doll moves out.
    for (uint16_t i = sb::doll_out.first; i <= sb::doll_out.last; ++i) {
        show_once(picture_name(sb::doll_out.pattern, i).view(),
                  static_cast<uint16_t>(sb::doll_out.place.x + sb::doll_out.x_step * i),
                  sb::doll_out.place.y);
        step_wait();
    }
    doll_step = 0;
    for (const uint16_t x : {sb::doll_xs[0], sb::doll_xs[1]}) {
        doll_at(x);
        step_wait();
        ++doll_step;
    }

    // The box slides away: the moved area's right edge comes in with its
    // content, so the column that stood at x 132 ... 135 is repeated behind it.
    for (uint16_t c = 135; c > 4; c = static_cast<uint16_t>(c - 4)) {
        graphics::move_to(4, 0);
        const graphics::Picture moving = graphics::capture_picture(c, 130);
        graphics::move_to(0, 0);
        graphics::draw_picture(moving);
        doll_at(sb::doll_xs[2]);
        step_wait();
        runtime::release(moving.addr);
        ++doll_step;
    }

    for (int i = 0; i < 20; ++i) {
        doll_at(sb::doll_xs[3]);
        step_wait();
        ++doll_step;
    }

    sur0a = load("sur0a");
    scroll_in_with_doll(sur0a, sb::sleigh_scroll.place.y, false);
    for (uint16_t x = 244; x >= 160; x = static_cast<uint16_t>(x - 4)) {
        graphics::move_to(x, sb::sleigh_scroll.place.y);
        const graphics::Picture moving = graphics::capture_picture(319, 199);
        graphics::move_to(static_cast<uint16_t>(x - 4), sb::sleigh_scroll.place.y);
        graphics::draw_picture(moving);
        doll_at(sb::doll_xs[3]);
        runtime::release(moving.addr);
        step_wait();
        ++doll_step;
    }

    const graphics::Picture sur0b = load("sur0b");
    scroll_in_with_doll(sur0b, sb::shop_scroll.place.y, true);
    release(sur0b);
    release(sur0a);
    sur0a = {};
    for (graphics::Picture& frame : doll_frames) {
        release(frame);
        frame = {};
    }

    for (uint16_t j = 1; j <= sb::sur_places.size(); ++j) {
        show_once(picture_name("sur#", j).view(), sb::sur_places[j - 1].x, sb::sur_places[j - 1].y);
        wait(30000, 10000);
    }
}

}  // namespace scenes

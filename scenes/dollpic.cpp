// The box and doll scene: a box emerges, a doll walks out and on the spot
// while the box glides away and two pictures glide in; six pictures close it.
#include <array>

#include "graphics/modes.h"
#include "piclib/piclib.h"
#include "runtime/heap.h"
#include "scenes/scenes.h"
#include "scenes/stage.h"
#include "scenes/transitions.h"

namespace scenes {

namespace {

graphics::Picture sur0a{};  // carried along while "sur0b" enters

struct Place {
    uint16_t x, y;
};
constexpr std::array<Place, 6> sur_places{
    {{56, 8}, {64, 8}, {76, 0}, {84, 12}, {104, 11}, {116, 11}}};  // "sur1" ... "sur6"

void step_wait() {
    wait(15000, 5000);
}

// The walking doll, the frame of this step, at (x, 20).
void doll_at(uint16_t x) {
    show(doll_frames[doll_step % 4], x, 20);
}

}  // namespace

void scroll_in_with_doll(graphics::Picture picture, uint16_t row, bool carry_sur0a) {
    // Safe form: a picture without rows has no row length, so nothing scrolls.
    if (picture.height() == 0) return;
    const uint16_t columns = scroll_columns(picture);
    const graphics::Picture strip = make_scroll_strip(picture);
    uint16_t entry = 316;
    uint16_t follower_x = 152;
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
            show(sur0a, follower_x, 142);
            follower_x = static_cast<uint16_t>(follower_x - 4);
        }
        doll_at(144);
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
    reveal_at(box, 0, 0, 200);
    release(box);

    for (uint16_t i = 0; i < 4; ++i) doll_frames[i] = load(picture_name("doll#", i).view());

    // The doll moves out.
    for (uint16_t i = 0; i <= 22; ++i) {
        show_once(picture_name("bdoll##", i).view(), static_cast<uint16_t>(40 + 4 * i), 20);
        step_wait();
    }
    doll_step = 0;
    for (const uint16_t x : {uint16_t{132}, uint16_t{136}}) {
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
        doll_at(140);
        step_wait();
        runtime::release(moving.addr);
        ++doll_step;
    }

    for (int i = 0; i < 20; ++i) {
        doll_at(144);
        step_wait();
        ++doll_step;
    }

    sur0a = load("sur0a");
    scroll_in_with_doll(sur0a, 142, false);
    for (uint16_t x = 244; x >= 160; x = static_cast<uint16_t>(x - 4)) {
        graphics::move_to(x, 142);
        const graphics::Picture moving = graphics::capture_picture(319, 199);
        graphics::move_to(static_cast<uint16_t>(x - 4), 142);
        graphics::draw_picture(moving);
        doll_at(144);
        runtime::release(moving.addr);
        step_wait();
        ++doll_step;
    }

    const graphics::Picture sur0b = load("sur0b");
    scroll_in_with_doll(sur0b, 14, true);
    release(sur0b);
    release(sur0a);
    sur0a = {};
    for (graphics::Picture& frame : doll_frames) {
        release(frame);
        frame = {};
    }

    for (uint16_t j = 1; j <= 6; ++j) {
        show_once(picture_name("sur#", j).view(), sur_places[j - 1].x, sur_places[j - 1].y);
        wait(30000, 10000);
    }
}

}  // namespace scenes

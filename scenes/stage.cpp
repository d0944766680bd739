// SPDX-License-Identifier: MIT
// The steps the scenes are written in.
#include "scenes/stage.h"

#include <algorithm>

#include "music/delay.h"
#include "piclib/piclib.h"
#include "runtime/heap.h"
#include "scenes/transitions.h"

namespace scenes {

namespace {

// The step's name is a view of the caller's text, so a listener that keeps a step beyond the call
// must copy the name.
void tell(const StageStep& step) {
    if (stage_listener != nullptr) stage_listener(step);
}

}  // namespace

graphics::Picture load(std::string_view name) {
    const graphics::Picture picture = piclib::pload(name);
    tell({.kind = StageStep::Kind::load, .name = name, .picture = picture.addr});
    return picture;
}

void show(graphics::Picture picture, uint16_t x, uint16_t y) {
    graphics::move_to(x, y);
    graphics::draw_picture(picture);
    tell({.kind = StageStep::Kind::show, .picture = picture.addr, .x = x, .y = y});
}

void show_pixels(graphics::Picture picture, uint16_t x, uint16_t y) {
    graphics::move_to(x, y);
    graphics::draw_picture_pixels(picture);
    tell({.kind = StageStep::Kind::show_pixels, .picture = picture.addr, .x = x, .y = y});
}

// reveal_prepare must have run for this same picture, since reveal_run reads the order it left in
// reveal_order.
void reveal_at(graphics::Picture picture, uint16_t x, uint16_t y, uint16_t steps) {
    graphics::move_to(x, y);
    // The draws made can exceed steps: 1,000 data bytes in 300 steps go 3 at a time, so 300 draws
    // cover 900 bytes and 34 more finish the rest, 334 in all.
    const uint16_t draws = reveal_run(picture, steps);
    tell(
        {.kind = StageStep::Kind::reveal, .picture = picture.addr, .x = x, .y = y, .count = draws});
}

void scroll(graphics::Picture picture, uint16_t row) {
    scroll_in(picture, row);
    tell({.kind = StageStep::Kind::scroll, .picture = picture.addr, .y = row});
}

void dissolve_at(uint16_t x, uint16_t y, uint16_t width, uint16_t height, uint16_t fast_phases,
                 uint16_t slow_phases) {
    const uint16_t phases = paced(fast_phases, slow_phases);
    // dissolve_fill takes its rectangle's corner from the current position, so the move has to
    // come first.
    graphics::move_to(x, y);
    dissolve_fill(width, height, phases);
    StageStep step{.kind = StageStep::Kind::dissolve, .x = x, .y = y, .count = phases};
    step.width = width;
    step.height = height;
    tell(step);
}

void show_once(std::string_view name, uint16_t x, uint16_t y) {
    const graphics::Picture picture = load(name);
    show(picture, x, y);
    release(picture);
}

void wait(uint16_t fast_count, uint16_t slow_count) {
    const uint16_t count = paced(fast_count, slow_count);
    if (count == 0) return;  // "no delay": the next step follows at once
    // Told before the delay starts, so a listener hears of the wait ahead of it.
    tell({.kind = StageStep::Kind::delay, .count = count});
    music::delay(count);
}

// Unlike wait, a count of 0 is still told and passed on.
void pause(uint16_t fast_periods, uint16_t slow_periods) {
    const uint16_t periods = paced(fast_periods, slow_periods);
    tell({.kind = StageStep::Kind::long_wait, .count = periods});
    music::long_wait(periods);
}

void release(graphics::Picture picture) {
    runtime::release(picture.addr);
    // The block is already released here, so the address only identifies the picture.
    tell({.kind = StageStep::Kind::release, .picture = picture.addr});
}

PictureName picture_name(std::string_view pattern, uint16_t number) {
    PictureName name;
    // At most 11 characters are copied, which keeps the closing zero that view() relies on.
    const size_t length = std::min(pattern.size(), sizeof name.text - 1);
    std::copy_n(pattern.begin(), length, name.text);
    // Each "#" takes one decimal digit, the units at the last one.
    for (size_t i = length; i-- > 0;) {
        if (name.text[i] != '#') continue;
        name.text[i] = static_cast<char>('0' + number % 10);
        // Digits beyond the template's places are dropped: "j#" with 12 gives "j2", while
        // "bdoll##" with 7 gives "bdoll07".
        number = static_cast<uint16_t>(number / 10);
    }
    return name;
}

}  // namespace scenes

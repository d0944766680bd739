// The steps the scenes are written in.
#include "scenes/stage.h"

#include "control/heap.h"
#include "music/delay.h"
#include "piclib/piclib.h"

namespace scenes {

namespace {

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
    tell({.kind = StageStep::Kind::show, .picture = picture.addr, .x = x, .y = y});
}

void show_once(std::string_view name, uint16_t x, uint16_t y) {
    const graphics::Picture picture = load(name);
    show(picture, x, y);
    release(picture);
}

void wait(uint16_t fast_count, uint16_t slow_count) {
    const uint16_t count = paced(fast_count, slow_count);
    if (count == 0) return;  // "no delay": the next step follows at once
    tell({.kind = StageStep::Kind::delay, .count = count});
    music::delay(count);
}

void pause(uint16_t fast_periods, uint16_t slow_periods) {
    const uint16_t periods = paced(fast_periods, slow_periods);
    tell({.kind = StageStep::Kind::long_wait, .count = periods});
    music::long_wait(periods);
}

void release(graphics::Picture picture) {
    control::release(picture.addr);
}

PictureName picture_name(std::string_view pattern, uint16_t number) {
    PictureName name;
    const size_t length = pattern.size() < sizeof name.text ? pattern.size() : sizeof name.text - 1;
    for (size_t i = length; i-- > 0;) {
        if (pattern[i] == '#') {
            name.text[i] = static_cast<char>('0' + number % 10);
            number = static_cast<uint16_t>(number / 10);
        } else {
            name.text[i] = pattern[i];
        }
    }
    return name;
}

}  // namespace scenes

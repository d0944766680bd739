// SPDX-License-Identifier: MIT
// The steps the scenes are written in: load a picture by name, show it at a
// place, wait by the machine's pace. Each step is also told to a listener
// when one is set (the tests read the scripts that way; tools could too).
#pragma once

#include <cstdint>
#include <string_view>

#include "graphics/modes.h"
#include "graphics/picture.h"

namespace scenes {

struct StageStep {
    enum class Kind : uint8_t {
        load,
        release,
        show,
        show_pixels,
        reveal,
        scroll,
        dissolve,
        delay,
        long_wait
    };
    Kind kind = Kind::load;
    std::string_view name{};         // load: the picture's name
    uint16_t picture = 0;            // the picture's address
    uint16_t x = 0, y = 0;           // where it is drawn; scroll: y is the row
    uint16_t width = 0, height = 0;  // dissolve: the rectangle
    uint16_t count = 0;  // delay: passes; long_wait: periods; reveal: draws; dissolve: phases
};
inline void (*stage_listener)(const StageStep&) = nullptr;

// The scenes' waits come in pairs: the longer one for the fast machine.
inline bool fast() {
    return graphics::gs.fast_machine != 0;
}
inline uint16_t paced(uint16_t fast_value, uint16_t slow_value) {
    return fast() ? fast_value : slow_value;
}

graphics::Picture load(std::string_view name);
// move_to (x, y), then draw_picture.
void show(graphics::Picture picture, uint16_t x, uint16_t y);
// move_to (x, y), then draw_picture_pixels.
void show_pixels(graphics::Picture picture, uint16_t x, uint16_t y);
// move_to (x, y), then reveal_run with the order made for the picture.
void reveal_at(graphics::Picture picture, uint16_t x, uint16_t y, uint16_t steps);
// scroll_in (picture, row).
void scroll(graphics::Picture picture, uint16_t row);
// move_to (x, y), then dissolve_fill with the phases for the machine's pace.
void dissolve_at(uint16_t x, uint16_t y, uint16_t width, uint16_t height, uint16_t fast_phases,
                 uint16_t slow_phases);
// load, show, release.
void show_once(std::string_view name, uint16_t x, uint16_t y);
void wait(uint16_t fast_count, uint16_t slow_count);       // delay; a count of 0 is none
void pause(uint16_t fast_periods, uint16_t slow_periods);  // long_wait
void release(graphics::Picture picture);

// A picture name from a template: each '#' takes one decimal digit of
// `number`, the last '#' the units. "skr###" with 7 gives "skr007".
struct PictureName {
    char text[12] = {};
    std::string_view view() const { return text; }
};
PictureName picture_name(std::string_view pattern, uint16_t number);

}  // namespace scenes

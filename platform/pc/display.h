// SPDX-License-Identifier: MIT
// The display: what the adapter shows, as an RGB image of the mode's native
// size (320 x 200, or 640 x 200 for 80-column text and the two-colour mode).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pc/colours.h"
#include "platform/pc/machine.h"

namespace pc {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3, top line first
};

// The cursor blinks every 8 frames, blinking characters every 16: a text
// mode's picture changes with time only when the frame count crosses a
// multiple of this.
constexpr uint64_t cursor_blink_frames = 8;

// The adapter's registers that decide the picture besides video memory and
// the time, as bytes: a front end keeps them to tell a frame that changed
// nothing from one that did.
void display_registers(const DisplayState& display, std::vector<uint8_t>& out);
// What decides the picture at now_ticks, as bytes: the registers, video
// memory and, in the text modes, the step of the blink. Two moments with
// the same key show the same picture.
void display_key(const DisplayState& display, uint64_t now_ticks, std::vector<uint8_t>& out);

// now_ticks decides the blink phase of the text cursor.
Image render_display(const DisplayState& display, uint16_t cursor_location, uint64_t now_ticks);
// The same into an image kept from frame to frame, its storage reused.
void render_display(const DisplayState& display, uint16_t cursor_location, uint64_t now_ticks,
                    Image& into);
Image render_display(const Machine& machine);

}  // namespace pc

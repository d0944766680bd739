// SPDX-License-Identifier: MIT
// The host's messages in a corner of the window ("screenshot saved", "no
// sound", a save that failed, a Ctrl-Break waiting for the program): a few
// lines in the machine's 8 x 8 characters on a dark box at the bottom left,
// over the picture, each for a few seconds, and on standard error as well.
// The overlay is drawn into the window only: never into the emulated
// screen, a screenshot or a recording.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdl/layout.h"

namespace sdl {

constexpr double message_s = 2.5;  // how long a message shows
constexpr size_t message_lines = 3;

class Overlay {
  public:
    // A new line at the bottom; the oldest goes when there are too many.
    void add(std::string text, double now_s);
    // Forgets the lines whose time is up; true when any went.
    bool expire(double now_s);
    bool empty() const { return lines_.empty(); }

    // Where the box goes in a window of this size (empty when no lines).
    Rect box(int window_w, int window_h) const;
    // Draws the box into 32-bit pixels of a window of this size.
    void paint(uint32_t* pixels, int pitch_pixels, int window_w, int window_h, uint32_t ink,
               uint32_t paper) const;

  private:
    struct Line {
        std::string text;
        double until_s;
    };
    int glyph_scale(int window_h) const { return window_h >= 600 ? 2 : 1; }
    std::vector<Line> lines_;
};

}  // namespace sdl

// SPDX-License-Identifier: MIT
// The 320 x 200 mode-4 screen as the scenes change it, so that the picture
// sources can compose a whole screen, cut the frames out of it where a scene
// will draw them, and follow the screen from one scene into the next.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/artgen/canvas.h"

namespace artgen {

constexpr int screen_w = 320, screen_h = 200;

struct Screen {
    Canvas c{screen_w, screen_h, black};

    // What the program's draw does: the picture at byte column x / 4, row y.
    void draw(const Canvas& pic, int x, int y);
    // The screen moves left 4 pixels per column while `pic` enters at the
    // right edge with its bottom row at `row`.
    void scroll_in(const Canvas& pic, int row);
    // The rectangle x0..319, y0..y1 moves 4 pixels left; x 316..319 keep theirs.
    void shift_left(int x0, int y0, int y1, int x1 = screen_w - 1);
    void fill(int x, int y, int w, int h, uint8_t colour);
};

// One picture library as it is built: names in the order the scenes ask for them.
struct Library {
    std::string name;
    std::vector<std::pair<std::string, Canvas>> pictures;

    void add(const std::string& pic_name, const Canvas& pic);
    const Canvas& get(const std::string& pic_name) const;
};

// Adds the picture cut out of `after` at (x, y, w, h), after checking that
// every pixel in which `after` differs from `before` lies inside it: the
// frame then takes the screen from `before` to `after` when drawn there.
Canvas cut_frame(const Canvas& before, const Canvas& after, int x, int y, int w, int h,
                 const std::string& what);

}  // namespace artgen

// SPDX-License-Identifier: MIT
// Screen operations with the program's exact geometry: byte-aligned draws,
// the column-by-column scroll and the area shifts.
#include "tools/artgen/screen.h"

#include <stdexcept>

namespace artgen {

void Screen::draw(const Canvas& pic, int x, int y) {
    int x0 = x & ~3;
    for (int j = 0; j < pic.h; ++j)
        for (int i = 0; i < ((pic.w + 3) & ~3); ++i) c.set(x0 + i, y + j, pic.at(i, j));
}

void Screen::shift_left(int x0, int y0, int y1, int x1) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0 - 4; x <= x1 - 4; ++x) c.set(x, y, c.at(x + 4, y));
}

void Screen::scroll_in(const Canvas& pic, int row) {
    for (int col = 0; col < (pic.w + 3) / 4; ++col) {
        shift_left(4, 0, screen_h - 1);
        for (int j = 0; j < pic.h; ++j)
            for (int i = 0; i < 4; ++i) c.set(316 + i, row + j, pic.at(col * 4 + i, j));
    }
}

void Screen::fill(int x, int y, int w, int h, uint8_t colour) {
    fill_rect(c, x, y, w, h, colour);
}

void Library::add(const std::string& pic_name, const Canvas& pic) {
    if (pic.w % 4 != 0) throw std::runtime_error(name + ": " + pic_name + " is not 4-pixel wide");
    for (auto& [n, p] : pictures)
        if (n == pic_name) throw std::runtime_error(name + ": " + pic_name + " twice");
    pictures.emplace_back(pic_name, pic);
}

const Canvas& Library::get(const std::string& pic_name) const {
    for (auto& [n, p] : pictures)
        if (n == pic_name) return p;
    throw std::runtime_error(name + ": no " + pic_name);
}

Canvas cut_frame(const Canvas& before, const Canvas& after, int x, int y, int w, int h,
                 const std::string& what) {
    for (int j = 0; j < after.h; ++j)
        for (int i = 0; i < after.w; ++i)
            if (before.at(i, j) != after.at(i, j) && (i < x || i >= x + w || j < y || j >= y + h))
                throw std::runtime_error(what + ": the change at (" + std::to_string(i) + ", " +
                                         std::to_string(j) + ") lies outside its frame");
    return crop(after, x, y, w, h);
}

}  // namespace artgen

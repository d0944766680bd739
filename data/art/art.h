// SPDX-License-Identifier: MIT
// The picture sources of the five libraries and the path of the skater.
// Each scene's source starts from the screen the scene before left, composes
// what the viewer should see and cuts the frames out where the scene's script
// draws them, so frames fit their background exactly.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/artgen/canvas.h"
#include "tools/artgen/screen.h"

namespace art {

using namespace artgen;

// The ground every scene shares, rows from the bottom line: a frozen stream
// along the front (rows 0..stream_top), snow above it up to snow_top, where
// the second scene's sky begins; at the right edge of the first scene a
// frozen pond from pond_bottom up to the first scene's snow line.
constexpr int stream_top = 15, snow_top = 30, pond_bottom = snow_top + 1;

struct Output {
    Library chappic{"chappic", {}}, jypic{"jypic", {}}, dollpic{"dollpic", {}}, bpic{"bpic", {}},
        skpic{"skpic", {}};
    std::vector<uint8_t> xccc, yccc;                    // the path files
    std::vector<std::pair<std::string, Canvas>> story;  // key moments, for the storyboard
};

// Every picture and path, and the screens at the key moments of each scene.
Output draw_all();
// The screen at a key moment ("tree-end", "doll-end", "pond", "skate-end", ...).
const Canvas& story(const Output& out, const std::string& moment);

void title_pictures(Output& out);              // "biglogo", "msg2"
void opening_picture(Output& out, Screen& s);  // "chap0", drawn full screen
void tree_scene(Output& out, Screen& s);       // chap1-7, rib1-3, j0-j8
void doll_scene(Output& out, Screen& s);       // dollpic
void board_scene(Output& out, Screen& s);      // bpic and "snow"
void skate_scene(Output& out, Screen& s);      // skater frames, the path files

// Small shared figures.
struct Rng {
    uint32_t state;
    int below(int n) {
        state = state * 1103515245u + 12345u;
        return int((state >> 16) % uint32_t(n));
    }
};
void present(Canvas& c, int x, int y, int w, int h, uint8_t box, uint8_t ribbon, bool bow = true);
void fir_tree(Canvas& c, int cx, int base_y, int height, int width, bool snowy);

}  // namespace art

// SPDX-License-Identifier: MIT
// The drawing surface of the art generator: a picture of palette indexes
// (0 background, 1 light cyan, 2 light red, 3 white) in the program's own
// coordinates, x from the left, y from the BOTTOM line up, and the shapes the
// picture sources draw with.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace artgen {

constexpr uint8_t black = 0, cyan = 1, red = 2, white = 3;
constexpr uint8_t keep = 0xFF;  // a sprite or pattern cell that leaves the canvas as it is

struct Pt {
    double x, y;
};

struct Canvas {
    int w = 0, h = 0;
    std::vector<uint8_t> px;  // row 0 is the bottom row

    Canvas() = default;
    Canvas(int width, int height, uint8_t colour = black)
        : w(width), h(height), px(size_t(width) * height, colour) {}
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    uint8_t at(int x, int y) const { return inside(x, y) ? px[size_t(y) * w + x] : black; }
    void set(int x, int y, uint8_t c) {
        if (c != keep && inside(x, y)) px[size_t(y) * w + x] = c;
    }
    bool operator==(const Canvas&) const = default;
};

// A 2 x 2 ordered pattern of two colours: `density` of 4 cells take b.
struct Pattern {
    uint8_t a, b;
    int density;  // 0..4
    uint8_t at(int x, int y) const {
        static constexpr int order[2][2] = {{0, 2}, {3, 1}};
        return order[y & 1][x & 1] < density ? b : a;
    }
};
inline Pattern solid(uint8_t c) {
    return {c, c, 0};
}

void fill_rect(Canvas& c, int x, int y, int w, int h, uint8_t colour);
void fill_rect(Canvas& c, int x, int y, int w, int h, Pattern p);
void frame_rect(Canvas& c, int x, int y, int w, int h, uint8_t colour, int thickness = 1);
void line(Canvas& c, Pt a, Pt b, uint8_t colour, int thickness = 1);
void polyline(Canvas& c, const std::vector<Pt>& pts, uint8_t colour, int thickness = 1);
void fill_polygon(Canvas& c, const std::vector<Pt>& pts, Pattern p);
inline void fill_polygon(Canvas& c, const std::vector<Pt>& pts, uint8_t colour) {
    fill_polygon(c, pts, solid(colour));
}
void outline_polygon(Canvas& c, const std::vector<Pt>& pts, uint8_t colour);
void fill_ellipse(Canvas& c, Pt centre, double rx, double ry, Pattern p);
inline void fill_ellipse(Canvas& c, Pt centre, double rx, double ry, uint8_t colour) {
    fill_ellipse(c, centre, rx, ry, solid(colour));
}
void outline_ellipse(Canvas& c, Pt centre, double rx, double ry, uint8_t colour);
void flood_fill(Canvas& c, int x, int y, uint8_t colour);

// Text in 8 x 8 letters, `scale` canvas pixels per font pixel; (x, y) is the
// bottom-left corner of the first letter. `machine_font` takes the letters of
// the PC's own character set, the ones the program writes text with; else
// the art's own bolder letters of letters.h.
void text(Canvas& c, int x, int y, std::string_view s, uint8_t colour, int scale = 1,
          bool machine_font = false);
int text_width(std::string_view s, int scale = 1);

// An ASCII-art sprite, top line first: '.' keeps the canvas, ' ' too, and
// 'k' black, 'c' cyan, 'r' red, 'w' white. (x, y) is its bottom-left corner;
// `mirror` flips it left to right; `scale` makes each cell a square of pixels.
void sprite(Canvas& c, int x, int y, const std::vector<std::string_view>& rows, bool mirror = false,
            int scale = 1);

// Copies `src` onto `dst` with its bottom-left corner at (x, y); cells of
// colour `transparent` (unless keep) are skipped.
void blit(Canvas& dst, const Canvas& src, int x, int y, uint8_t transparent = keep);
Canvas crop(const Canvas& c, int x, int y, int w, int h);

// Points of a shape turned by `angle_rad` about `pivot` and moved by `shift`.
std::vector<Pt> transform(const std::vector<Pt>& pts, Pt pivot, double angle_rad,
                          Pt shift = {0, 0});

}  // namespace artgen

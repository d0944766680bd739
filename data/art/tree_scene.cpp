// SPDX-License-Identifier: MIT
// The first scene: the tree is trimmed, presents appear at its foot, three
// big presents slide in from the right and push the view along, and toys
// gather in front before the wall of light cyan dissolves over them.
#include <cmath>

#include "data/art/art.h"

namespace art {

namespace {

void star(Canvas& c, Pt m, double r, uint8_t fill, uint8_t edge) {
    std::vector<Pt> pts;
    for (int i = 0; i < 10; ++i) {
        double a = 3.14159265 / 2 + i * 3.14159265 / 5, rr = (i % 2) ? r * 0.45 : r;
        pts.push_back({m.x + rr * std::cos(a), m.y + rr * std::sin(a)});
    }
    fill_polygon(c, pts, fill);
    outline_polygon(c, pts, edge);
}

void snowman(Canvas& c, int cx, int y) {
    fill_ellipse(c, {cx + 0.0, y + 17.0}, 20, 17, white);
    outline_ellipse(c, {cx + 0.0, y + 17.0}, 20, 17, black);
    fill_ellipse(c, {cx + 0.0, y + 44.0}, 14, 12, white);
    outline_ellipse(c, {cx + 0.0, y + 44.0}, 14, 12, black);
    fill_ellipse(c, {cx + 0.0, y + 64.0}, 10, 9, white);
    outline_ellipse(c, {cx + 0.0, y + 64.0}, 10, 9, black);
    fill_rect(c, cx - 9, y + 71, 18, 3, black);  // the hat
    fill_rect(c, cx - 6, y + 73, 12, 12, black);
    fill_rect(c, cx - 6, y + 75, 12, 2, red);
    c.set(cx - 4, y + 66, black), c.set(cx + 3, y + 66, black);
    fill_polygon(c, {{cx + 0.0, y + 64.0}, {cx + 9.0, y + 61.0}, {cx + 0.0, y + 62.0}}, red);
    for (int i = -3; i <= 3; ++i) c.set(cx + i, y + 59 - (i * i) / 4, black);
    fill_rect(c, cx - 12, y + 54, 24, 4, red);  // scarf
    fill_rect(c, cx + 4, y + 44, 5, 10, red);
    for (int k = 0; k < 3; ++k) fill_rect(c, cx - 1, y + 38 + 6 * k, 2, 2, black);
    line(c, {cx - 13.0, y + 46.0}, {cx - 27.0, y + 58.0}, black, 2);  // twig arms
    line(c, {cx + 13.0, y + 46.0}, {cx + 26.0, y + 56.0}, black, 2);
}

void soldier(Canvas& c, int x, int y, bool step) {
    fill_rect(c, x + 3, y + 36, 12, 10, black);  // the tall hat
    fill_rect(c, x + 3, y + 38, 12, 1, red);
    fill_rect(c, x + 4, y + 28, 10, 8, white);  // face
    c.set(x + 6, y + 32, black), c.set(x + 11, y + 32, black);
    fill_rect(c, x + 6, y + 29, 6, 1, red);
    fill_rect(c, x + 2, y + 14, 14, 14, red);  // coat
    fill_rect(c, x + 8, y + 14, 2, 14, white);
    fill_rect(c, x + 2, y + 14, 14, 2, black);
    fill_rect(c, x + 0, y + 16, 2, 11, red);
    fill_rect(c, x + 16, step ? y + 24 : y + 16, 2, 11, red);  // an arm raised in salute
    int l = step ? 2 : 0;
    fill_rect(c, x + 4, y + 2 + l, 4, 12 - l, black);  // trousers with a white stripe
    fill_rect(c, x + 10, y + 2, 4, 12, black);
    fill_rect(c, x + 5, y + 3 + l, 1, 10 - l, white);
    fill_rect(c, x + 12, y + 3, 1, 10, white);
    fill_rect(c, x + 3, y + l, 6, 2, red);  // boots
    fill_rect(c, x + 9, y, 6, 2, red);
    frame_rect(c, x + 2, y + 14, 14, 14, black);
}

void teddy(Canvas& c, int x, int y) {
    fill_ellipse(c, {x + 20.0, y + 14.0}, 13, 13, white);  // body
    outline_ellipse(c, {x + 20.0, y + 14.0}, 13, 13, black);
    fill_ellipse(c, {x + 20.0, y + 14.0}, 6, 7, Pattern{white, cyan, 2});
    fill_ellipse(c, {x + 8.0, y + 4.0}, 6, 4, white);  // feet
    outline_ellipse(c, {x + 8.0, y + 4.0}, 6, 4, black);
    fill_ellipse(c, {x + 32.0, y + 4.0}, 6, 4, white);
    outline_ellipse(c, {x + 32.0, y + 4.0}, 6, 4, black);
    fill_ellipse(c, {x + 8.0, y + 33.0}, 4, 4, white);  // ears
    outline_ellipse(c, {x + 8.0, y + 33.0}, 4, 4, black);
    fill_ellipse(c, {x + 32.0, y + 33.0}, 4, 4, white);
    outline_ellipse(c, {x + 32.0, y + 33.0}, 4, 4, black);
    fill_ellipse(c, {x + 20.0, y + 30.0}, 11, 9, white);  // head
    outline_ellipse(c, {x + 20.0, y + 30.0}, 11, 9, black);
    c.set(x + 16, y + 32, black), c.set(x + 24, y + 32, black);
    fill_rect(c, x + 19, y + 28, 3, 2, black);
    fill_polygon(c, {{x + 20.0, y + 21.0}, {x + 13.0, y + 25.0}, {x + 13.0, y + 17.0}},
                 red);  // bow
    fill_polygon(c, {{x + 20.0, y + 21.0}, {x + 27.0, y + 25.0}, {x + 27.0, y + 17.0}}, red);
}

void candy_cane(Canvas& c, int x, int y, bool flip) {
    int sx = flip ? x + 7 : x + 1;  // the shaft, 4 pixels wide
    for (int j = 0; j < 44; ++j)
        for (int i = 0; i < 4; ++i) c.set(sx + i, y + j, ((j + i) / 3) % 2 ? red : white);
    double cx = flip ? sx - 1.5 : sx + 5.5, cy = y + 44;  // the crook bends over to the other side
    for (int j = 0; j < 8; ++j)
        for (int i = -8; i <= 8; ++i) {
            double dx = i + 0.5 - (cx - std::floor(cx)), dy = j + 0.5, d = std::hypot(dx, dy);
            if (d >= 3 && d <= 7) {
                int band = int(std::atan2(dy, dx) * 4);
                c.set(int(std::floor(cx)) + i, int(cy) + j, band % 2 ? red : white);
            }
        }
    int tip = flip ? int(std::floor(cx)) - 7 : int(std::floor(cx)) + 3;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 4; ++i) c.set(tip + i, int(cy) - 1 - j, j % 3 ? red : white);
}

void bell(Canvas& c, int x, int y) {
    fill_polygon(
        c, {{x + 0.0, y + 2.0}, {x + 12.0, y + 2.0}, {x + 9.0, y + 12.0}, {x + 3.0, y + 12.0}},
        white);
    fill_ellipse(c, {x + 6.0, y + 12.0}, 3, 2, white);
    outline_polygon(
        c, {{x + 0.0, y + 2.0}, {x + 12.0, y + 2.0}, {x + 9.0, y + 12.0}, {x + 3.0, y + 12.0}},
        black);
    fill_rect(c, x + 5, y, 3, 2, red);
}

void train(Canvas& c, int x, int y) {
    fill_rect(c, x + 2, y + 5, 24, 8, red);  // boiler
    frame_rect(c, x + 2, y + 5, 24, 8, black);
    fill_rect(c, x + 22, y + 5, 10, 14, red);  // cab
    frame_rect(c, x + 22, y + 5, 10, 14, black);
    fill_rect(c, x + 24, y + 12, 6, 4, white);
    fill_rect(c, x + 20, y + 19, 14, 2, black);
    fill_rect(c, x + 6, y + 13, 4, 6, black);  // chimney
    fill_rect(c, x + 5, y + 18, 6, 2, black);
    for (int w : {6, 16, 27}) {
        fill_ellipse(c, {x + w + 0.0, y + 3.0}, 3.5, 3.5, black);
        c.set(x + w, y + 3, white);
    }
    fill_polygon(c, {{x + 2.0, y + 5.0}, {x - 2.0, y + 1.0}, {x + 4.0, y + 1.0}}, black);
}

}  // namespace

void tree_scene(Output& out, Screen& s) {
    // The tree, then the tree trimmed: both at (80, 32).
    Canvas before = s.c, w = s.c;
    fill_rect(w, 126, 36, 12, 12, red);
    frame_rect(w, 126, 36, 12, 12, black);
    fir_tree(w, 132, 46, 110, 92, true);
    out.chappic.add("chap1", cut_frame(before, w, 80, 32, 104, 136, "chap1"));
    before = w;
    const Pt baubles[] = {{104, 50}, {122, 56},  {146, 53},  {164, 49},  {112, 78}, {134, 84},
                          {154, 76}, {120, 104}, {142, 108}, {130, 130}, {100, 64}, {160, 66}};
    for (int k = 0; k < 12; ++k) {
        fill_ellipse(w, baubles[k], 3, 3, k % 3 == 2 ? white : red);
        outline_ellipse(w, baubles[k], 3, 3, black);
    }
    polyline(w, {{96, 60}, {132, 70}, {168, 58}}, white);
    polyline(w, {{106, 90}, {132, 98}, {158, 88}}, white);
    polyline(w, {{116, 118}, {132, 122}, {148, 116}}, white);
    star(w, {132, 160}, 6.5, white, red);
    out.chappic.add("chap2", cut_frame(before, w, 80, 32, 104, 136, "chap2"));
    out.story.emplace_back("tree", w);

    // Presents at its foot, in the snow above the frozen stream.
    struct Gift {
        const char* name;
        int fx, fw, fh;
        int x, y, gw, gh;
        uint8_t box, ribbon;
    };
    constexpr Gift gifts[] = {
        {"chap3", 84, 44, 52, 88, 20, 32, 24, red, white},
        {"chap4", 88, 56, 60, 122, 30, 20, 22, white, red},
        {"chap5", 148, 48, 52, 150, 22, 36, 22, cyan, red},
        {"chap6", 212, 64, 64, 220, 24, 44, 30, red, white},
        {"chap7", 176, 40, 40, 184, 17, 26, 16, white, red},
    };
    for (const auto& g : gifts) {
        before = w;
        present(w, g.x, g.y, g.gw, g.gh, g.box, g.ribbon);
        out.chappic.add(g.name, cut_frame(before, w, g.fx, 0, g.fw, g.fh, g.name));
    }
    s.c = w;
    out.story.emplace_back("presents", s.c);

    // Three big presents slide in and stand on the frozen pond, whose ice
    // the right edge repeats under them (rows 31..48). The last one is tall,
    // light cyan and runs off the right edge: that part of it, x 300..319 up
    // to y 170, is plain light cyan, so that it stays beside the wall that
    // dissolves in as more of the same, and the toy shop of the next scene
    // pushes nothing ahead of itself but sky, snow and ice.
    auto big = [](int width, int height, int ground, uint8_t box, uint8_t ribbon, int gh,
                  int right) {
        Canvas c(width, height, black);
        fill_rect(c, 0, 0, width, ground, cyan);
        c.set(width / 3, height - 6, white), c.set(width - 9, height - 14, cyan);
        present(c, 3, ground, width - 3 - right, gh, box, ribbon);
        return c;
    };
    out.chappic.add("rib1", big(48, 64, 5, red, white, 44, 3));
    out.chappic.add("rib2", big(36, 84, 0, white, red, 66, 3));
    Canvas tall(44, 170 - 49 + 1, cyan);
    fill_rect(tall, 0, 0, 3, tall.h, black);  // the night beside it
    fill_rect(tall, 3, 0, 1, tall.h, black);  // its left edge; its top meets the night
    fill_rect(tall, 10, 0, 6, tall.h, red);   // a ribbon down its front, a bow on it
    for (bool left : {true, false}) {
        double s = left ? -1 : 1;
        std::vector<Pt> loop = {{13, 104}, {13 + 8 * s, 111}, {13 + 9 * s, 100}};
        fill_polygon(tall, loop, red);
        outline_polygon(tall, loop, black);
    }
    fill_rect(tall, 11, 102, 4, 4, red);
    frame_rect(tall, 16, 60, 7, 9, black);  // a white tag on a string
    fill_rect(tall, 17, 61, 5, 7, white);
    line(tall, {16, 68}, {15, 74}, black);
    out.chappic.add("rib3", tall);
    s.scroll_in(out.chappic.get("rib1"), 44);
    s.scroll_in(out.chappic.get("rib2"), 49);
    s.scroll_in(out.chappic.get("rib3"), 49);
    out.story.emplace_back("ribbons", s.c);

    // The toys come out.
    struct Toy {
        const char* name;
        int x, y, fw, fh;
    };
    constexpr Toy toys[] = {
        {"j0", 0, 44, 64, 92},   {"j1", 72, 29, 28, 48},  {"j2", 76, 29, 28, 48},
        {"j3", 136, 86, 36, 36}, {"j4", 132, 49, 44, 44}, {"j5", 180, 49, 16, 56},
        {"j6", 188, 49, 16, 56}, {"j7", 192, 47, 48, 16}, {"j8", 156, 35, 40, 24}};
    const Canvas behind_soldier = s.c;
    for (const auto& t : toys) {
        before = s.c;
        Canvas& c = s.c;
        std::string n = t.name;
        if (n == "j0") snowman(c, 32, 46);
        if (n == "j1") soldier(c, 76, 31, false);
        if (n == "j2") {
            for (int y = 29; y < 77; ++y)  // the soldier steps on: the view behind him first
                for (int x = 76; x < 104; ++x) c.set(x, y, behind_soldier.at(x, y));
            soldier(c, 80, 31, true);
        }
        if (n == "j3") star(c, {154, 104}, 15, white, cyan);
        if (n == "j4") teddy(c, 134, 49);
        if (n == "j5") candy_cane(c, 182, 50, false);
        if (n == "j6") candy_cane(c, 190, 50, true);
        if (n == "j7")
            for (int k = 0; k < 3; ++k) bell(c, 196 + 14 * k, 48);
        if (n == "j8") train(c, 160, 36);
        out.jypic.add(n, cut_frame(before, c, t.x, t.y, t.fw, t.fh, n));
    }
    out.story.emplace_back("toys", s.c);
    s.fill(0, 31, 300, 140, cyan);
    out.story.emplace_back("tree-end", s.c);
}

}  // namespace art

// SPDX-License-Identifier: MIT
// The fourth scene: a skater gets ready at the left of the pond, skates a
// figure of eight over the ice along the path of xccc.dat / yccc.dat, rests,
// and glides off at the right edge; then the opening picture comes back.
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "data/art/art.h"

namespace art {

namespace {

// Frames are 24 x 33: the skater (16 x 26) stands 4 pixels in from each side
// and 3 rows up, so a frame drawn up to 4 pixels and 3 rows from the last one
// wipes it out; 33 rows keep the frame at (0, 104) below the treeline at y 137.
constexpr int fw = 24, fh = 33, mx = 4, my = 3;

// The skater with her blades at (x, y), 16 x 26, facing right unless `left`;
// `phase` 0..3 strides (the back leg reaches out), `wave` raises her right
// arm (0 down, 1 half, 2 up).
void skater(Canvas& c, int x, int y, bool left, int phase, int wave = 0) {
    static const std::vector<std::string_view> body = {
        ".......ww.......", "......rrrr......", ".....rrrrrr.....", ".....kwwwww.....",
        ".....kwwwkw.....", ".....kkwwww.....", "......kwwr......", "....rrwwwwr.....",
        "...rrrrrrrrr....", "...rrrrrrrrr....", "...rrrrrrrrr....", "...rrrrrrrrr....",
        "..rrrrrrrrrrr...", "..rrrrrrrrrrr...", "..rrrrrrrrrrr...", "..wwwwwwwwwww..."};
    static const std::vector<std::string_view> legs[3] = {
        {"....kk..kk......", "....kk..kk......", "....kk..kk......", "....kk..kk......",
         "....kk..kk......", "....kk..kk......", "...kkk..kkk.....", "...kkkk.kkkk....",
         "..wwwwwwwwwwww..", "................"},
        {"....kk..kk......", "...kk...kk......", "...kk...kk......", "..kk....kk......",
         ".kk.....kk......", "kkk.....kk......", "ww......kkk.....", "........kkkk....",
         ".......wwwwwww..", "................"},
        {"...kk...kk......", "..kk....kk......", ".kk.....kk......", "kkk.....kk......",
         "kw......kk......", "w.......kk......", "........kkk.....", "........kkkk....",
         ".......wwwwwww..", "................"}};
    static constexpr int leg_of_phase[4] = {0, 1, 2, 1};
    Canvas f(16, 26, keep);
    std::vector<std::string_view> rows = body;
    for (auto r : legs[leg_of_phase[phase & 3]]) rows.push_back(r);
    rows.pop_back();
    sprite(f, 0, 0, rows);
    line(f, {3, 16}, {0, 12}, black);  // her left arm, out for balance
    f.set(0, 11, white);
    if (wave == 0) {
        line(f, {13, 16}, {15, 12}, black);
        f.set(15, 11, white);
    } else {
        Pt hand = wave == 1 ? Pt{15, 20} : Pt{14, 24};
        line(f, {13, 16}, hand, black);
        f.set(int(hand.x), int(hand.y) + 1, white);
    }
    for (int j = 0; j < 26; ++j)
        for (int i = 0; i < 16; ++i) c.set(x + i, y + j, f.at(left ? 15 - i : i, j));
}

Canvas frame(bool left, int phase, int wave = 0) {
    Canvas f(fw, fh, cyan);
    skater(f, mx, my, left, phase, wave);
    return f;
}

struct Path {
    std::vector<int> x, y;
};

// Catmull-Rom through the waypoints, walked at an even pace.
Path skating_path() {
    const std::vector<Pt> way = {{0, 104},  {50, 92},  {100, 74}, {148, 54}, {182, 48},
                                 {196, 60}, {178, 72}, {140, 68}, {100, 56}, {70, 48},
                                 {54, 58},  {72, 72},  {120, 82}, {190, 88}, {256, 86}};
    std::vector<Pt> fine;
    for (size_t i = 0; i + 1 < way.size(); ++i) {
        Pt p0 = way[i ? i - 1 : 0], p1 = way[i], p2 = way[i + 1],
           p3 = way[std::min(i + 2, way.size() - 1)];
        for (int k = 0; k < 200; ++k) {
            double t = k / 200.0, t2 = t * t, t3 = t2 * t;
            auto cr = [&](double a, double b, double c, double d) {
                return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 +
                              (-a + 3 * b - 3 * c + d) * t3);
            };
            fine.push_back({cr(p0.x, p1.x, p2.x, p3.x), cr(p0.y, p1.y, p2.y, p3.y)});
        }
    }
    fine.push_back(way.back());
    std::vector<double> len{0};
    for (size_t i = 1; i < fine.size(); ++i)
        len.push_back(len.back() +
                      std::hypot(fine[i].x - fine[i - 1].x, fine[i].y - fine[i - 1].y));
    Path p;
    size_t j = 0;
    for (int n = 0; n < 196; ++n) {
        double want = len.back() * n / 195;
        while (j + 1 < fine.size() && len[j + 1] < want) ++j;
        p.x.push_back(int(std::lround(fine[j].x)));
        p.y.push_back(int(std::lround(fine[j].y)));
    }
    p.x.back() = 256, p.y.back() = 86;
    for (int n = 1; n < 196; ++n)
        if (std::abs((p.x[n] >> 2) - (p.x[n - 1] >> 2)) > 1 || std::abs(p.y[n] - p.y[n - 1]) > my)
            throw std::runtime_error("the path moves too far at step " + std::to_string(n) +
                                     " of a path " + std::to_string(len.back()) + " long");
    return p;
}

std::vector<uint8_t> path_file(const std::vector<int>& v) {
    std::vector<uint8_t> out;
    for (int n : v) out.push_back(uint8_t(n)), out.push_back(uint8_t(n >> 8));
    out.push_back(0);  // the program reads one byte more than it uses
    return out;
}

}  // namespace

void skate_scene(Output& out, Screen& s) {
    Library& lib = out.skpic;
    char name[8];
    // Getting ready at the left: a wave, then a few strides on the spot.
    for (int n = 200; n <= 211; ++n) {
        int k = n - 200;
        static constexpr int wave[8] = {0, 1, 2, 1, 0, 1, 2, 1};
        Canvas f = k < 8 ? frame(false, 0, wave[k]) : frame(false, k - 8);
        std::snprintf(name, sizeof name, "skr%03d", n);
        lib.add(name, f);
        s.draw(f, 0, 104);
    }
    out.story.emplace_back("skate-ready", s.c);
    Path p = skating_path();
    for (int n = 0; n < 196; ++n) {
        int dx = p.x[std::min(n + 1, 195)] - p.x[std::max(n - 1, 0)];
        Canvas f = frame(dx < 0, (n / 3) % 4);
        std::snprintf(name, sizeof name, "skr%03d", n);
        lib.add(name, f);
        s.draw(f, p.x[n], p.y[n]);
        if (n == 60 || n == 140) out.story.emplace_back("skate-" + std::to_string(n), s.c);
    }
    out.xccc = path_file(p.x);
    out.yccc = path_file(p.y);
    // Off to the right: each frame is what of her is still on the screen.
    for (int k = 0; k <= 15; ++k) {
        int x = 256 + 4 * k, y = 86 + k / 2;
        Canvas f(320 - x, fh, cyan);
        skater(f, mx, my, false, k % 4);
        std::snprintf(name, sizeof name, "skr%03d", 225 + k);
        lib.add(name, f);
        s.draw(f, x, y);
        if (k == 8) out.story.emplace_back("skate-exit", s.c);
    }
    out.story.emplace_back("skate-end", s.c);
    s.fill(0, 23, 320, 177, cyan);
    s.scroll_in(out.chappic.get("chap0"), 0);
    out.story.emplace_back("closing", s.c);
}

}  // namespace art

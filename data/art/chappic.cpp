// SPDX-License-Identifier: MIT
// The title pictures and the opening picture of library "chappic".
#include <cmath>

#include "data/art/art.h"

namespace art {

namespace {

void holly(Canvas& c, int x, int y, bool mirror, int scale = 1) {
    sprite(c, x, y,
           {"....kk..........", "...kcck.....kk..", "..kccck....kcck.", ".kcccck...kcccck",
            "kccccck..kcccck.", ".kcccckkkccccck.", "..kcckrrkcccck..", "...kkrwrrkcck...",
            "....krrrrkkk....", "...krwrkrrk.....", "...krrrkrwrk....", "....kkk.krrk....",
            ".........kk....."},
           mirror, scale);
}

// A tinsel garland: a swag of cyan and white with a glint every few pixels.
void tinsel(Canvas& c, int x0, int x1, int y, int sag) {
    for (int x = x0; x < x1; ++x) {
        double t = double(x - x0) / (x1 - x0);
        int yy =
            y - int(std::lround(sag * std::sin(t * 3.14159265 * 3) * std::sin(t * 3.14159265 * 3)));
        c.set(x, yy, cyan);
        c.set(x, yy + 1, (x % 3) ? cyan : white);
        if (x % 6 == 0) c.set(x, yy + 2, white), c.set(x, yy - 1, white);
    }
}

}  // namespace

void title_pictures(Output& out) {
    Canvas logo(248, 88, black);
    tinsel(logo, 8, 240, 82, 4);
    tinsel(logo, 8, 240, 8, -3);
    int hx = (248 - text_width("Happy", 3)) / 2, dx = (248 - text_width("Holidays", 3)) / 2;
    text(logo, hx + 2, 48, "Happy", red, 3);
    text(logo, dx + 2, 16, "Holidays", red, 3);
    text(logo, hx, 50, "Happy", white, 3);
    text(logo, dx, 18, "Holidays", white, 3);
    holly(logo, 4, 50, false, 2);
    holly(logo, 212, 50, true, 2);
    for (Pt p : {Pt{12, 24}, Pt{236, 26}, Pt{50, 62}, Pt{198, 64}, Pt{22, 42}, Pt{230, 44}}) {
        int px = int(p.x), py = int(p.y);  // twinkles
        logo.set(px, py, white);
        for (int d : {-2, -1, 1, 2}) logo.set(px + d, py, cyan), logo.set(px, py + d, cyan);
    }
    out.chappic.add("biglogo", logo);

    Canvas msg(144, 34, white);
    fill_rect(msg, 0, 27, 144, 3, red);
    for (int x = 2; x < 144; x += 8) msg.set(x, 31, cyan), msg.set(x + 4, 25, cyan);
    fill_polygon(msg, {{72, 28}, {62, 33}, {62, 24}}, red);
    fill_polygon(msg, {{72, 28}, {82, 33}, {82, 24}}, red);
    outline_polygon(msg, {{72, 28}, {62, 33}, {62, 24}}, black);
    outline_polygon(msg, {{72, 28}, {82, 33}, {82, 24}}, black);
    // In the machine's letters, like the store's name that the setup writes below.
    text(msg, 0, 13, "Season's Greetings", red, 1, true);
    text(msg, 56, 1, "from", black, 1, true);
    out.chappic.add("msg2", msg);
}

void opening_picture(Output& out, Screen& s) {
    Canvas c(320, 200, black);
    Rng rng{1985};
    // Stars, kept off the four rightmost columns: a scroll repeats those.
    for (int i = 0; i < 70; ++i) {
        int x = rng.below(308), y = 60 + rng.below(138);
        c.set(x, y, i % 5 == 0 ? cyan : white);
        if (i % 9 == 0)
            c.set(x + 1, y, cyan), c.set(x - 1, y, cyan), c.set(x, y + 1, cyan),
                c.set(x, y - 1, cyan);
    }
    // The moon.
    fill_ellipse(c, {262, 170}, 15, 15, white);
    fill_ellipse(c, {270, 175}, 13, 13, black);
    // Snowy hills on the horizon and the snowfield in front: its surface
    // lies at y 45 on the left and rises to y 48 at the right edge.
    std::vector<Pt> hills = {{0, 40},   {0, 62},   {30, 70},  {70, 58},  {110, 66}, {160, 56},
                             {210, 68}, {250, 60}, {290, 64}, {319, 58}, {319, 40}};
    fill_polygon(c, hills, Pattern{black, cyan, 1});
    polyline(c,
             {{0, 62},
              {30, 70},
              {70, 58},
              {110, 66},
              {160, 56},
              {210, 68},
              {250, 60},
              {290, 64},
              {320, 58}},
             cyan);
    for (int x = 0; x < 320; ++x) {
        int top = x < 200 ? 45 : 45 + std::min(3, (x - 200) / 30);
        for (int y = 0; y <= top; ++y) c.set(x, y, white);
        if (x < 300 && (x * 7) % 23 < 3) c.set(x, top - 1 - (x % 3), cyan);
    }
    // A frozen pond at the right, behind the snow bank: at the right edge it
    // fills rows 31..48, where the big presents of the first scene will stand
    // and the second scene's sky comes down to its snow.
    fill_ellipse(c, {306, 39.5}, 96, 9, cyan);
    fill_rect(c, 300, pond_bottom, 20, 48 - pond_bottom + 1, cyan);
    for (int x : {226, 248, 270}) fill_rect(c, x, 40 + x % 3, 6, 1, white);  // glints on the ice
    // The frozen stream along the front: rows 0..15 at both edges, the rows
    // every later scene keeps as ice, with a gently wavy bank between.
    for (int x = 0; x < 320; ++x) {
        double t = (x - 24) / 232.0;
        int bank = stream_top;
        if (t > 0 && t < 1) bank += int(std::lround(2 * std::sin(t * 2 * 3.14159265)));
        for (int y = 0; y <= bank; ++y) c.set(x, y, cyan);
        if (x > 30 && x < 240 && x % 37 < 5) c.set(x, 4 + x % 7, white);
    }
    // Cottages with lit windows on the left, pines beside them.
    auto cottage = [&](int x, int y, int w) {
        fill_rect(c, x, y, w, 18, red);
        frame_rect(c, x, y, w, 18, black);
        fill_polygon(c, {{x - 3.0, y + 17.0}, {x + w + 3.0, y + 17.0}, {x + w / 2.0, y + 30.0}},
                     white);
        outline_polygon(c, {{x - 3.0, y + 17.0}, {x + w + 3.0, y + 17.0}, {x + w / 2.0, y + 30.0}},
                        black);
        fill_rect(c, x + 4, y + 6, 6, 6, white);
        frame_rect(c, x + 4, y + 6, 6, 6, black);
        fill_rect(c, x + w - 9, y, 5, 10, black);
    };
    cottage(14, 44, 26);
    cottage(236, 48, 30);
    fir_tree(c, 54, 46, 28, 18, true);
    fir_tree(c, 284, 49, 34, 20, true);
    fir_tree(c, 300, 49, 22, 14, true);
    for (int y = 0; y < 200; ++y)  // the rightmost columns: one colour per line
        for (int x = 316; x < 320; ++x) c.set(x, y, c.at(315, y));
    out.chappic.add("chap0", c);
    s.draw(c, 0, 0);
    out.story.emplace_back("opening", s.c);
}

}  // namespace art

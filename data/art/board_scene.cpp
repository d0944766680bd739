// SPDX-License-Identifier: MIT
// The third scene: a notice board slides in; a robin flies off to the left,
// an elf bounces on a trampoline while a white card dissolves onto the board
// and the store's name emerges over it; the elf leaps away, the board melts
// into the ice and a snowy treeline appears above: the skating pond.
#include <cmath>

#include "data/art/art.h"

namespace art {

namespace {

// The elf: 12 pixels wide, feet at y; `pose` 0 standing, 1 crouched,
// 2 flying with arms up, 3 upside down.
void elf(Canvas& c, int x, int y, int pose) {
    if (pose == 3) {  // a somersault: drawn head down
        Canvas e(12, 24, keep);
        elf(e, 0, 0, 0);
        for (int j = 0; j < 24; ++j)
            for (int i = 0; i < 12; ++i) c.set(x + i, y + j, e.at(i, 23 - j));
        return;
    }
    int crouch = pose == 1 ? 4 : 0;
    fill_rect(c, x + 3, y, 3, 2, black);  // boots
    fill_rect(c, x + 7, y, 3, 2, black);
    fill_rect(c, x + 3, y + 2, 2, 6 - crouch, white);  // legs
    fill_rect(c, x + 7, y + 2, 2, 6 - crouch, white);
    int by = y + 8 - crouch;
    fill_rect(c, x + 2, by, 8, 7, red);  // tunic
    frame_rect(c, x + 2, by, 8, 7, black);
    fill_rect(c, x + 2, by + 2, 8, 1, black);
    if (pose == 2) {
        line(c, {x + 2.0, by + 6.0}, {x + 0.0, by + 11.0}, white);
        line(c, {x + 9.0, by + 6.0}, {x + 11.0, by + 11.0}, white);
    } else {
        line(c, {x + 1.0, by + 6.0}, {x + 0.0, by + 2.0}, white);
        line(c, {x + 10.0, by + 6.0}, {x + 11.0, by + 2.0}, white);
    }
    fill_ellipse(c, {x + 6.0, by + 10.0}, 3, 3, white);  // head
    c.set(x + 5, by + 10, black), c.set(x + 7, by + 10, black);
    fill_polygon(c, {{x + 2.0, by + 12.0}, {x + 10.0, by + 12.0}, {x + 9.0, by + 16.0}},
                 red);  // hat
    c.set(x + 9, by + 16, white), c.set(x + 10, by + 16, white);
}

// The trampoline at the foot of the 40 x 140 frame; `dip` lowers its bed.
void trampoline(Canvas& c, int y, int dip) {
    line(c, {4, y + 0.0}, {8, y + 10.0}, black, 2);
    line(c, {35, y + 0.0}, {31, y + 10.0}, black, 2);
    fill_rect(c, 4, y + 10, 32, 2, red);
    polyline(c, {{8, y + 10.0}, {20, y + 10.0 - dip}, {31, y + 10.0}}, black);
    for (int x = 9; x < 31; x += 3) c.set(x, y + 9, black);
}

Canvas tramp_frame(int elf_y, int pose, int dip, bool with_elf = true) {
    Canvas f(40, 140, cyan);
    trampoline(f, 0, dip);
    if (with_elf) elf(f, 14, elf_y, pose);
    return f;
}

}  // namespace

void board_scene(Output& out, Screen& s) {
    Library& lib = out.bpic;
    // The board as it will stand: at x 0, y 16, everything but the bottom lines.
    // Below it the frozen stream of the scenes before stays (rows 0..15),
    // and at x 312..319 the scene's own edge strip: the snow bank ends
    // before it. On the near bank, x 48..115, the snow lies up to y 22, so
    // that nothing but snow is left of the bench and the lamp in the bottom
    // 23 lines the last scene keeps while the opening picture comes back.
    Canvas w(320, 200, cyan);
    for (int x = 0; x < 312; ++x) {
        int top = 19;  // the highest line of snow
        if (x >= 40 && x < 116) top = std::min(22, 19 + (x - 38) / 3);
        if (x >= 116)  // a drift under the board
            top = 19 + int(std::lround(5 * std::sin((x - 116) / 196.0 * 3.14159265)));
        if (x >= 296) top = std::min(top, 19 - (x - 296) / 4);  // the bank's end
        for (int y = 16; y <= top; ++y) w.set(x, y, white);
    }
    for (int px : {152, 264}) {  // posts
        fill_rect(w, px, 20, 8, 32, red);
        frame_rect(w, px, 20, 8, 32, black);
    }
    fill_rect(w, 132, 51, 160, 121, red);  // the frame around the name
    frame_rect(w, 132, 51, 160, 121, black);
    fill_rect(w, 136, 55, 152, 113, black);
    for (int x = 138; x < 290; x += 8) {  // a string of lights along the top
        fill_rect(w, x, 172, 3, 3, (x / 8) % 2 ? white : red);
        w.set(x + 1, 175, black);
    }
    line(w, {132, 173}, {292, 173}, black);
    sprite(w, 262, 63,
           {"....kk..........", "...kcck.....kk..", "..kccck....kcck.", ".kcccck...kcccck",
            "kccccck..kcccck.", ".kcccckkkccccck.", "..kcckrrkcccck..", "...kkrwrrkcck...",
            "....krrrrkkk....", "...krwrkrrk.....", "...krrrkrwrk....", "....kkk.krrk....",
            ".........kk....."});
    // On the near bank, left of the board, below where the skater will go
    // (her frames stay above y 47): a bench and a lamp with a wreath.
    fill_rect(w, 56, 30, 32, 3, red);  // the seat
    frame_rect(w, 56, 30, 32, 3, black);
    fill_rect(w, 56, 37, 32, 3, red);  // the back
    frame_rect(w, 56, 37, 32, 3, black);
    for (int lx : {59, 83}) fill_rect(w, lx, 23, 2, 17, black);
    fill_rect(w, 56, 40, 32, 1, white);  // snow on it
    fill_rect(w, 57, 33, 30, 1, white);
    fill_rect(w, 101, 23, 2, 15, black);  // the lamp
    fill_rect(w, 98, 38, 8, 6, white);
    frame_rect(w, 98, 38, 8, 6, black);
    fill_rect(w, 97, 44, 10, 1, black);
    fill_ellipse(w, {102, 31}, 3.5, 3.5, cyan);
    outline_ellipse(w, {102, 31}, 3.5, 3.5, black);
    w.set(102, 28, red), w.set(101, 27, red), w.set(103, 27, red);
    fir_tree(w, 290, 20, 46, 18, true);
    fir_tree(w, 122, 22, 30, 12, true);
    Canvas board = crop(w, 0, 16, 312, 184);
    lib.add("board", board);
    s.scroll_in(board, 16);
    for (int k = 0; k < 2; ++k) {
        s.shift_left(4, 16, 199);
        s.fill(316, 0, 4, 200, cyan);
    }
    out.story.emplace_back("board", s.c);

    // The robin, 7 pixels and a margin that wipes its trail as it flies left.
    Canvas robin(8, 10, cyan);
    sprite(
        robin, 0, 1,
        {".kk....", "kwrk...", "krrrk.k", ".krrrkk", "..kwwk.", "..kkkk.", "...k.k.", "......."});
    lib.add("midgit", robin);
    for (int x = 24; x >= 0; --x) blit(s.c, robin, x, 25);
    s.fill(0, 25, 8, 10, cyan);

    // The scene shows tramp1 to tramp4, holds tramp4 while the card and the
    // name appear, then shows tramp3 to tramp0 and the three moves: he lands,
    // hops once and stands to watch the board (tramp4); then he hops again,
    // springs higher (tramp0), turns a somersault and leaps away.
    lib.add("tramp0", tramp_frame(40, 2, 0));
    lib.add("tramp1", tramp_frame(8, 1, 4));
    lib.add("tramp2", tramp_frame(24, 2, 0));
    lib.add("tramp3", tramp_frame(9, 1, 3));
    lib.add("tramp4", tramp_frame(12, 0, 0));
    for (int k = 1; k <= 4; ++k) s.draw(lib.get("tramp" + std::to_string(k)), 0, 20);
    out.story.emplace_back("board-bounce", s.c);

    // The white card, and the name over it.
    s.fill(140, 59, 112, 76, white);
    Canvas name(144, 84, white);
    blit(name, out.chappic.get("msg2"), 0, 49);
    text(name, 0, 32, "your dealer", black, 1, true);
    s.draw(name, 140, 80);
    for (int k = 3; k >= 0; --k) s.draw(lib.get("tramp" + std::to_string(k)), 0, 20);
    out.story.emplace_back("board-name", s.c);

    lib.add("move0", tramp_frame(70, 3, 0));
    lib.add("move1", tramp_frame(112, 2, 0));
    lib.add("move2", tramp_frame(0, 0, 0, false));
    for (int k = 0; k < 3; ++k) s.draw(lib.get("move" + std::to_string(k)), 0, 20);
    s.fill(0, 20, 40, 140, cyan);

    // The board melts away and the treeline comes: the pond.
    s.fill(116, 16, 196, 160, cyan);
    Canvas snow(320, 63, cyan);
    Rng rng{7};
    for (int i = 0; i < 26; ++i) {  // dark pines in three tiers, snow on each
        int x = 4 + rng.below(308), h = 15 + rng.below(14);
        fill_rect(snow, x, 3, 2, 3, black);
        for (int t = 0; t < 3; ++t) {
            double b0 = 5 + t * h * 0.28, top = b0 + h * 0.42, half = h * (0.36 - t * 0.08);
            std::vector<Pt> tier = {{x + 1 - half, b0}, {x + 1 + half, b0}, {x + 1.0, top}};
            fill_polygon(snow, tier, black);
            line(snow, {x + 1 - half * 0.6, b0 + 1 + h * 0.12}, {x + 1.0, top - 1}, white);
            line(snow, {x + 1.0, top - 1}, {x + 1 + half * 0.3, b0 + 2 + h * 0.2}, white);
        }
    }
    for (int x = 0; x < 320; ++x) {
        int top = 4 + int(std::lround(1.5 + 1.5 * std::sin(x / 13.0)));
        for (int y = 0; y < top; ++y) snow.set(x, y, white);
        snow.set(x, 0, black);
    }
    out.skpic.add("snow", snow);  // the scene loads it once "skpic" is open
    s.draw(snow, 0, 137);
    out.story.emplace_back("pond", s.c);
}

}  // namespace art

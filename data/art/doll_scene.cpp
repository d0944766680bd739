// SPDX-License-Identifier: MIT
// The second scene: a doll climbs out of a gift box and walks off to the
// right; she walks on the spot while the box glides away, a sleigh flies in
// along the top and the toy shop comes to meet her; presents for her pile up.
#include <cmath>

#include "data/art/art.h"

namespace art {

namespace {

constexpr int frame_w = 28, frame_h = 64, floor_top = snow_top;
// The walking frames reach up to y 141: at the end they also cover the
// column the toy shop pushes ahead of itself.
constexpr int walk_h = 122;  // snow up to y 30, light cyan above

// The doll, 24 pixels wide, feet at y; `phase` 0..3 swings arms and legs.
void doll(Canvas& c, int x, int y, int phase) {
    static constexpr int swing[4] = {0, 3, 0, -3};
    int s = swing[phase & 3];
    int hip = y + 12, cx = x + 12;
    line(c, {cx - 2.0, hip + 0.0}, {cx - 2.0 - s, y + 1.0}, black, 2);  // legs in black stockings
    line(c, {cx + 2.0, hip + 0.0}, {cx + 2.0 + s, y + 1.0}, black, 2);
    fill_rect(c, cx - 4 - s, y, 4, 2, red);  // red shoes
    fill_rect(c, cx + 1 + s, y, 4, 2, red);
    std::vector<Pt> dress = {{cx - 9.0, hip + 0.0},
                             {cx + 9.0, hip + 0.0},
                             {cx + 4.0, hip + 16.0},
                             {cx - 4.0, hip + 16.0}};
    fill_polygon(c, dress, red);
    outline_polygon(c, dress, black);
    fill_rect(c, cx - 8, hip + 1, 17, 2, white);                           // the hem
    line(c, {cx - 4.0, hip + 15.0}, {cx - 7.0 + s, hip + 6.0}, white, 2);  // arms
    line(c, {cx + 4.0, hip + 15.0}, {cx + 7.0 - s, hip + 6.0}, white, 2);
    fill_ellipse(c, {cx + 0.0, hip + 22.0}, 6, 6, white);  // head
    outline_ellipse(c, {cx + 0.0, hip + 22.0}, 6, 6, black);
    fill_rect(c, cx - 6, hip + 25, 12, 3, black);  // hair and plaits
    fill_rect(c, cx - 8, hip + 18, 2, 8, black);
    fill_rect(c, cx + 6, hip + 18, 2, 8, black);
    fill_rect(c, cx - 2, hip + 28, 4, 2, red);  // bow
    c.set(cx - 2, hip + 22, black), c.set(cx + 2, hip + 22, black);
    c.set(cx - 1, hip + 19, red), c.set(cx, hip + 19, red), c.set(cx + 1, hip + 19, red);
}

// The ground the first scene leaves: the frozen stream, snow up to y 30,
// light cyan above. Under the gift box the snow comes down to y 4, so that
// the box stands on the bank, not on the ice.
int bank_bottom(int x) {
    const int low = 4, bank = stream_top + 1;
    if (x < 4 || x >= 110) return bank;
    if (x < 16) return bank - (x - 4);
    if (x < 76) return low;
    return low + (x - 76) * (bank - low) / 34;
}

void background(Canvas& c, int x, int y, int w, int h) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            c.set(i, j, j > floor_top ? cyan : j >= bank_bottom(i) ? white : cyan);
}

void gift_box(Canvas& c, bool front_only) {
    // An open box at x 20..67, y 8..49; its lid leans on the left.
    if (!front_only) {
        fill_rect(c, 22, 44, 44, 6, black);  // the inside, seen over the front
        fill_polygon(c, {{20, 50}, {6, 64}, {2, 58}, {16, 46}}, red);
        outline_polygon(c, {{20, 50}, {6, 64}, {2, 58}, {16, 46}}, black);
        fill_polygon(c, {{10, 54}, {13, 57}, {9, 61}, {6, 58}}, white);
    }
    fill_rect(c, 20, 8, 48, 38, red);
    fill_rect(c, 42, 8, 5, 38, white);
    fill_rect(c, 20, 24, 48, 5, white);
    frame_rect(c, 20, 8, 48, 38, black);
}

Canvas doll_frame(int pose) {
    // The frame is drawn at y 20: its rows up to y 30 are snow.
    Canvas out(frame_w, walk_h);
    for (int j = 0; j < walk_h; ++j)
        for (int i = 0; i < frame_w; ++i) out.set(i, j, (j + 20) <= floor_top ? white : cyan);
    doll(out, 4, 3, pose);
    return out;
}

void sleigh(Canvas& c, int x, int y) {
    // A reindeer in front, the sleigh behind, flying left.
    fill_ellipse(c, {x + 14.0, y + 24.0}, 9, 5, red);
    outline_ellipse(c, {x + 14.0, y + 24.0}, 9, 5, black);
    fill_ellipse(c, {x + 4.0, y + 31.0}, 4, 3, red);
    outline_ellipse(c, {x + 4.0, y + 31.0}, 4, 3, black);
    c.set(x + 1, y + 31, black);
    polyline(c, {{x + 5.0, y + 34.0}, {x + 3.0, y + 40.0}, {x + 0.0, y + 42.0}}, black);
    polyline(c, {{x + 7.0, y + 34.0}, {x + 9.0, y + 40.0}, {x + 12.0, y + 41.0}}, black);
    for (int k : {7, 11, 17, 21}) line(c, {x + k + 0.0, y + 20.0}, {x + k - 3.0, y + 14.0}, black);
    line(c, {x + 22.0, y + 24.0}, {x + 34.0, y + 22.0}, black);  // the reins
    std::vector<Pt> body = {{x + 34.0, y + 16.0},
                            {x + 66.0, y + 16.0},
                            {x + 70.0, y + 32.0},
                            {x + 60.0, y + 26.0},
                            {x + 38.0, y + 26.0}};
    fill_polygon(c, body, red);
    outline_polygon(c, body, black);
    polyline(
        c, {{x + 30.0, y + 15.0}, {x + 34.0, y + 11.0}, {x + 68.0, y + 11.0}, {x + 70.0, y + 14.0}},
        black, 2);
    line(c, {x + 42.0, y + 16.0}, {x + 42.0, y + 12.0}, black);
    line(c, {x + 62.0, y + 16.0}, {x + 62.0, y + 12.0}, black);
    fill_ellipse(c, {x + 48.0, y + 31.0}, 6, 6, red);  // the driver
    fill_ellipse(c, {x + 47.0, y + 40.0}, 4, 4, white);
    fill_polygon(c, {{x + 43.0, y + 43.0}, {x + 51.0, y + 43.0}, {x + 53.0, y + 50.0}}, red);
    c.set(x + 53, y + 50, white), c.set(x + 54, y + 50, white);
    fill_ellipse(c, {x + 47.0, y + 37.0}, 4, 2, white);
    fill_rect(c, x + 56, y + 26, 8, 8, white);  // the sack
    frame_rect(c, x + 56, y + 26, 8, 8, black);
}

void toy_shop(Canvas& c, int x, int y) {
    // x, y: bottom-left of the 156 x 186 picture; the shop stands on the snow.
    Rng rng{24};
    for (int i = 0; i < 40; ++i) {
        int fx = x + 12 + rng.below(140), fy = y + 130 + rng.below(54);
        c.set(fx, fy, white);
    }
    int bx = x + 24, by = y + 14, bw = 116, bh = 74;
    fill_rect(c, bx, by, bw, bh, red);
    for (int j = by + 4; j < by + bh; j += 6) fill_rect(c, bx, j, bw, 1, black);  // boards
    frame_rect(c, bx, by, bw, bh, black);
    std::vector<Pt> roof = {
        {bx - 8.0, by + bh + 0.0}, {bx + bw + 8.0, by + bh + 0.0}, {bx + bw / 2.0, by + bh + 44.0}};
    fill_polygon(c, roof, white);
    outline_polygon(c, roof, black);
    fill_rect(c, bx + bw - 28, by + bh + 20, 10, 26, red);  // chimney
    frame_rect(c, bx + bw - 28, by + bh + 20, 10, 26, black);
    fill_rect(c, bx + bw - 30, by + bh + 44, 14, 4, white);
    fill_rect(c, bx + 46, by, 24, 40, black);  // the door, open and lit
    fill_rect(c, bx + 49, by, 18, 36, white);
    fill_ellipse(c, {bx + 58.0, by + 50.0}, 7, 7, cyan);  // wreath
    fill_ellipse(c, {bx + 58.0, by + 50.0}, 3, 3, red);
    outline_ellipse(c, {bx + 58.0, by + 50.0}, 7, 7, black);
    for (int wx : {bx + 10, bx + 82}) {  // windows full of toys
        fill_rect(c, wx, by + 18, 24, 30, white);
        frame_rect(c, wx, by + 18, 24, 30, black, 2);
        fill_rect(c, wx + 11, by + 18, 2, 30, black);
        present(c, wx + 3, by + 20, 7, 7, red, cyan, false);
        fill_ellipse(c, {wx + 18.0, by + 24.0}, 3, 3, red);
        fill_rect(c, wx + 2, by + 18, 20, 2, black);
    }
    // A sign over the door: three stars.
    fill_rect(c, bx + 30, by + 62, 56, 10, white);
    frame_rect(c, bx + 30, by + 62, 56, 10, black);
    for (int k = 0; k < 3; ++k) {
        int sx = bx + 42 + 16 * k;
        line(c, {sx - 3.0, by + 67.0}, {sx + 3.0, by + 67.0}, red);
        line(c, {sx + 0.0, by + 64.0}, {sx + 0.0, by + 70.0}, red);
        c.set(sx - 2, by + 65, red), c.set(sx + 2, by + 69, red), c.set(sx - 2, by + 69, red),
            c.set(sx + 2, by + 65, red);
    }
    fir_tree(c, x + 19, y + 14, 40, 20, true);  // clear of the doll's frame
}

}  // namespace

void doll_scene(Output& out, Screen& s) {
    Library& lib = out.dollpic;
    // The box at the bottom left, on fresh snow.
    Canvas box(136, 92);
    background(box, 0, 0, 136, 92);
    gift_box(box, false);
    lib.add("box", box);
    s.draw(box, 0, 0);
    out.story.emplace_back("doll-box", s.c);

    // She climbs out: her feet rise over the front of the box and come down
    // on the snow; she always stands 4 pixels inside her frame.
    constexpr int feet[23] = {20, 27, 33, 38, 42, 41, 37, 31, 26, 23, 23, 23,
                              23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23};
    for (int i = 0; i < 23; ++i) {
        Canvas before = s.c, w = s.c;
        int fx = 40 + 4 * i;
        background(w, fx, 20, frame_w, frame_h);
        // What lies behind her inside the frame: the box picture where it reaches.
        for (int j = 20; j < 20 + frame_h; ++j)
            for (int x = fx; x < fx + frame_w; ++x)
                if (x < 136 && j < 92) w.set(x, j, box.at(x, j));
        doll(w, fx + 4, feet[i], i < 9 ? 0 : i & 3);
        if (fx + 4 < 68) {
            Canvas front = w;
            gift_box(front, true);
            for (int j = 20; j < 20 + frame_h; ++j)
                for (int x = fx; x < fx + frame_w; ++x)
                    if (x >= 20 && x < 68 && j >= 8 && j < 46) w.set(x, j, front.at(x, j));
        }
        char name[8];
        std::snprintf(name, sizeof name, "bdoll%02d", i);
        lib.add(name, cut_frame(before, w, fx, 20, frame_w, frame_h, name));
        s.draw(lib.get(name), fx, 20);
    }
    Canvas frames[4];
    for (int k = 0; k < 4; ++k) {
        frames[k] = doll_frame(k);
        lib.add("doll" + std::to_string(k), frames[k]);
    }
    int step = 0;
    for (int x : {132, 136}) s.draw(frames[step++ & 3], x, 20);
    out.story.emplace_back("doll-out", s.c);
    for (int c = 135; c > 4; c -= 4) {  // the box glides away
        s.shift_left(4, 0, 130, c);
        s.draw(frames[step++ & 3], 140, 20);
    }
    for (int k = 0; k < 20; ++k) s.draw(frames[step++ & 3], 144, 20);
    out.story.emplace_back("doll-walk", s.c);

    Canvas sur0a(76, 58, cyan);
    sleigh(sur0a, 0, 4);
    fill_rect(sur0a, 72, 0, 4, 58, cyan);  // a margin that wipes its last place as it flies
    lib.add("sur0a", sur0a);
    Canvas sur0b(156, 186, cyan);
    fill_rect(sur0b, 0, stream_top + 1 - 14, 156, floor_top - stream_top, white);
    toy_shop(sur0b, 0, 0);
    lib.add("sur0b", sur0b);
    auto enter = [&](const Canvas& pic, int row, bool carry) {
        int entry = 316, follower = 152;
        for (int col = 0; col < pic.w / 4; ++col) {
            s.shift_left(entry, row, 199);
            for (int j = 0; j < pic.h; ++j)
                for (int i = 0; i < 4; ++i) s.c.set(316 + i, row + j, pic.at(col * 4 + i, j));
            if (carry) s.draw(sur0a, follower, 142), follower -= 4;
            s.draw(frames[step++ & 3], 144, 20);
            entry -= 4;
        }
    };
    enter(sur0a, 142, false);
    for (int x = 244; x >= 160; x -= 4) {
        s.shift_left(x, 142, 199);
        s.draw(frames[step++ & 3], 144, 20);
    }
    out.story.emplace_back("doll-sleigh", s.c);
    enter(sur0b, 14, true);
    out.story.emplace_back("doll-shop", s.c);

    // Presents for her pile up on her left.
    struct Gift {
        int fx, fy, fw, fh;
    };
    constexpr Gift pile[6] = {{56, 8, 44, 44},  {64, 8, 48, 60},   {76, 0, 64, 24},
                              {84, 12, 32, 64}, {104, 11, 24, 40}, {116, 11, 24, 72}};
    for (int k = 0; k < 6; ++k) {
        Canvas before = s.c;
        Canvas& c = s.c;
        switch (k) {
            case 0:
                present(c, 60, 24, 34, 20, red, white);
                break;
            case 1:
                present(c, 74, 44, 26, 16, white, red);
                break;
            case 2:  // a sled in front
                fill_rect(c, 80, 10, 56, 6, red);
                frame_rect(c, 80, 10, 56, 6, black);
                polyline(c, {{78, 4}, {132, 4}, {137, 8}, {136, 12}}, black, 2);
                line(c, {88, 5}, {88, 10}, black), line(c, {126, 5}, {126, 10}, black);
                break;
            case 3:
                fir_tree(c, 100, 30, 40, 26, true);
                break;
            case 4:
                present(c, 106, 16, 18, 14, cyan, red);
                break;
            case 5:
                for (int j = 0; j < 60; ++j) c.set(120, 12 + j, black);
                fill_polygon(c, {{121, 71}, {138, 66}, {121, 61}}, red);
                outline_polygon(c, {{121, 71}, {138, 66}, {121, 61}}, black);
                break;
        }
        std::string name = "sur" + std::to_string(k + 1);
        lib.add(name, cut_frame(before, c, pile[k].fx, pile[k].fy, pile[k].fw, pile[k].fh, name));
    }
    out.story.emplace_back("doll-end", s.c);
}

}  // namespace art

// SPDX-License-Identifier: MIT
// Where the demonstration draws each picture it loads: the library, the name
// (a template whose '#'s take a number's digits), how it is drawn and where.
// The scenes take their places from here, and pltool's check judges a
// library by the same table, so what check passes is what the scenes show.
// Positions are the scenes' own: x from the left, y from the bottom line (0)
// up; a picture's offsets are added to them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace scenes::storyboard {

struct Place {
    uint16_t x, y;
};

enum class Draw : uint8_t {
    at,      // drawn, revealed or plotted with its corner at the place
    scroll,  // scrolled in at the right edge, its bottom row at the place's y
    path,    // drawn at the skater's path point of its number (xccc.dat, yccc.dat)
};

// Pictures pattern(first) ... pattern(last), each drawn at `steps` places:
// place i (counted over the pictures, then the steps) is at
// (x + x_step * i, y + y_half_step * i / 2).
struct Shown {
    std::string_view library;
    std::string_view pattern;
    uint16_t first = 0, last = 0;
    Draw draw = Draw::at;
    Place place{};
    int16_t x_step = 0;
    int16_t y_half_step = 0;
    uint16_t steps = 1;
    // When set, the steps are the 4-pixel columns of this picture (one
    // picture carried along while another scrolls in).
    std::string_view steps_per_column_of{};
};

// ---- Places that differ picture by picture. ----
inline constexpr std::array<Place, 7> chap_places{
    {{80, 32}, {80, 32}, {84, 0}, {88, 0}, {148, 0}, {212, 0}, {176, 0}}};  // "chap1" ... "chap7"
inline constexpr std::array<Place, 9> j_places{{{0, 44},
                                                {72, 29},
                                                {76, 29},
                                                {136, 86},
                                                {132, 49},
                                                {180, 49},
                                                {188, 49},
                                                {192, 47},
                                                {156, 35}}};  // "j0" ... "j8"
inline constexpr std::array<Place, 6> sur_places{
    {{56, 8}, {64, 8}, {76, 0}, {84, 12}, {104, 11}, {116, 11}}};  // "sur1" ... "sur6"
struct Ribbon {
    std::string_view name;
    uint16_t row;
};
inline constexpr std::array<Ribbon, 3> ribbons{{{"rib1", 44}, {"rib2", 49}, {"rib3", 49}}};

// ---- Places the scenes name. ----
inline constexpr Shown opening{"chappic", "chap0", 0, 0, Draw::at, {0, 0}};
inline constexpr Shown closing_scroll{"chappic", "chap0", 0, 0, Draw::scroll, {0, 0}};
inline constexpr Shown logo{"chappic", "biglogo", 0, 0, Draw::at, {36, 110}};
inline constexpr Shown greeting{"chappic", "msg2", 0, 0, Draw::at, {72, 129}};
inline constexpr Shown box{"dollpic", "box", 0, 0, Draw::at, {0, 0}};
inline constexpr Shown doll_out{"dollpic", "bdoll##", 0, 22, Draw::at, {40, 20}, 4};
inline constexpr uint16_t doll_y = 20;
// The walking doll's frames, each at x 132, 136, 140 and 144.
inline constexpr Shown doll_walk{"dollpic", "doll#", 0, 3, Draw::at, {132, doll_y}, 0, 0, 1};
inline constexpr std::array<uint16_t, 4> doll_xs{132, 136, 140, 144};
inline constexpr Shown sleigh_scroll{"dollpic", "sur0a", 0, 0, Draw::scroll, {0, 142}};
inline constexpr Shown sleigh_carried{"dollpic",  "sur0a", 0, 0, Draw::at,
                                      {152, 142}, -4,      0, 1, "sur0b"};
inline constexpr Shown shop_scroll{"dollpic", "sur0b", 0, 0, Draw::scroll, {0, 14}};
inline constexpr Shown board{"bpic", "board", 0, 0, Draw::scroll, {0, 16}};
inline constexpr Shown robin{"bpic", "midgit", 0, 0, Draw::at, {24, 25}, -1, 0, 25};
inline constexpr Shown elf{"bpic", "tramp#", 0, 4, Draw::at, {0, 20}};
inline constexpr Shown elf_leaving{"bpic", "move#", 0, 2, Draw::at, {0, 20}};
inline constexpr Shown snow{"skpic", "snow", 0, 0, Draw::at, {0, 137}};
inline constexpr Shown skater_ready{"skpic", "skr###", 200, 211, Draw::at, {0, 104}};
inline constexpr Shown skater_path{"skpic", "skr###", 0, 195, Draw::path};
inline constexpr Shown skater_exit{"skpic", "skr###", 225, 240, Draw::at, {256, 86}, 4, 1};

// The store name's picture file and the shape the setup saves it in (a
// record of 3,035 bytes whose pixels lie inside it is shown, whatever its shape).
inline constexpr std::string_view store_name_file = "dealer.pic";
inline constexpr Place store_name_place{140, 80};
inline constexpr uint16_t store_name_width = 144, store_name_height = 84;
inline constexpr uint8_t store_name_bits_per_pixel = 2;

// The libraries in the order the demonstration opens them.
inline constexpr std::array<std::string_view, 5> libraries{"chappic", "jypic", "dollpic", "bpic",
                                                           "skpic"};

// Every picture the demonstration loads, with each place it is drawn at:
// visit(library, name template, number, draw, place). The number fills the
// template's '#'s; a path place is (0, 0), the path file gives it.
template <typename Visit>
constexpr void for_each_place(Visit visit) {
    constexpr Shown named[] = {
        opening,       closing_scroll, logo,         greeting,    box,        doll_out,
        sleigh_scroll, sleigh_carried, shop_scroll,  board,       robin,      elf,
        elf_leaving,   snow,           skater_ready, skater_path, skater_exit};
    for (uint16_t i = 0; i < chap_places.size(); ++i)
        visit(
            Shown{"chappic", "chap#", uint16_t(i + 1), uint16_t(i + 1), Draw::at, chap_places[i]});
    for (const Ribbon& ribbon : ribbons)
        visit(Shown{"chappic", ribbon.name, 0, 0, Draw::scroll, {0, ribbon.row}});
    for (uint16_t i = 0; i < j_places.size(); ++i)
        visit(Shown{"jypic", "j#", i, i, Draw::at, j_places[i]});
    for (uint16_t x : doll_xs)
        visit(Shown{"dollpic", "doll#", doll_walk.first, doll_walk.last, Draw::at, {x, doll_y}});
    for (uint16_t i = 0; i < sur_places.size(); ++i)
        visit(Shown{"dollpic", "sur#", uint16_t(i + 1), uint16_t(i + 1), Draw::at, sur_places[i]});
    for (const Shown& shown : named) visit(shown);
}

// Each picture of one entry with each place it is drawn at: visit(number,
// place). `steps` is shown.steps, or the columns of the picture that
// shown.steps_per_column_of names.
template <typename Visit>
constexpr void for_each_step(const Shown& shown, uint16_t steps, Visit visit) {
    for (uint16_t n = shown.first; n <= shown.last; ++n) {
        for (uint16_t s = 0; s < steps; ++s) {
            const int i = (n - shown.first) * steps + s;
            visit(n, Place{static_cast<uint16_t>(shown.place.x + shown.x_step * i),
                           static_cast<uint16_t>(shown.place.y + shown.y_half_step * i / 2)});
        }
    }
}

}  // namespace scenes::storyboard

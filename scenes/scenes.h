// SPDX-License-Identifier: MIT
// The title screen and the four scenes of the cycle, and the scenes' state.
//
// Each scene starts from the screen the one before left, in BIOS mode 4:
// chappic -> dollpic -> bpic -> skpic, which ends with "chap0" scrolled in.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/picture.h"

namespace scenes {

void title_screen();
void scene_chappic();
void scene_dollpic();
void scene_bpic();
void scene_skpic();

// The box and doll scene.
inline std::array<graphics::Picture, 4> doll_frames{};  // "doll0" ... "doll3" while loaded
inline uint16_t doll_step = 0;  // the walking doll shows frame doll_step % 4
void scroll_in_with_doll(graphics::Picture picture, uint16_t row, bool carry_sur0a);

// The path animation scene.
inline int16_t frame_number = 0;  // the "skr###" frame being shown
inline uint16_t path_x = 0;       // data-area blocks of 196 words from "xccc.dat" and
inline uint16_t path_y = 0;       // "yccc.dat"; 0 while not loaded
// 19 dots, two pixels wide, fall through the top lines, each from y = 199
// down to its floor row and again from the top.
constexpr int falling_dot_count = 19;
constexpr std::array<uint16_t, falling_dot_count> dot_x{
    8, 26, 53, 65, 79, 106, 119, 140, 164, 179, 197, 220, 241, 256, 272, 285, 293, 295, 307};
constexpr std::array<uint16_t, falling_dot_count> dot_floor{
    195, 191, 187, 185, 183, 178, 175, 170, 177, 182, 178, 182, 185, 188, 190, 192, 192, 192, 192};
inline std::array<uint16_t, falling_dot_count> dot_y{};
void start_falling_dots();
void step_falling_dots();

// Everything above, the generator and reveal_order back to their start values.
void reset_scenes_state();

}  // namespace scenes

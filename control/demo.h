// SPDX-License-Identifier: MIT
// The program's own entry and the endless cycle of scenes.
#pragma once

#include <array>
#include <cstdint>

#include "scenes/scenes.h"

namespace control {

inline uint16_t music_on = 0;
inline std::array<std::array<uint8_t, 20>, 3> store_lines{};

// The first run's setup when there is no "dealer.pic", the music question,
// open_the_show, then the cycle without end.
[[noreturn]] void demo_main(int argc, char** argv);

// Everything between the music question and the cycle: Ctrl-Break checked;
// with music_on, the break handler installed and the melody started; the
// "chappic" library opened, the title screen, then the opening picture
// "chap0" on the mode-4 screen in palette 5.
void open_the_show();

// The four scenes of a pass, in their order.
constexpr std::array<void (*)(), 4> cycle_scenes{scenes::scene_chappic, scenes::scene_dollpic,
                                                 scenes::scene_bpic, scenes::scene_skpic};

// The start of every pass: the heap emptied, and from the second pass on
// the melody started again when music_on.
void begin_pass(bool first_pass);

// Sees each pass start, with the opening picture on the screen and before
// the melody starts again; the host's recordings find the passes by it. It
// takes no time and changes nothing.
inline void (*pass_listener)(bool first_pass) = nullptr;

}  // namespace control

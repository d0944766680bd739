// The tick sequencer: plays the melody from the timer's user hook (interrupt 1Ch).
#pragma once

#include <cstdint>
#include <span>

#include "platform/platform.h"

namespace music {

struct MusicState {
    uint8_t playing = 0;
    uint8_t loop_flag = 0;
    uint16_t position = 0;
    uint16_t loop_position = 0;
    std::span<const uint8_t> articulation{};
    uint16_t step_position = 0;  // index into articulation
    uint16_t divisor = 0;
    uint8_t note_ticks = 0;
    uint8_t note_length = 0;
    int16_t glide_step = 0;
    uint8_t gliding = 0;
    uint8_t step_ticks = 0;
    uint8_t gate = 0;
    platform::Vector saved_hook = nullptr;
};
inline MusicState ms{};

void music_install();
void music_start();
void music_tick();
void music_stop();
void music_remove();
void music_toggle_loop();
uint8_t music_playing();
void music_wait();

}  // namespace music

// SPDX-License-Identifier: MIT
// The tick sequencer: plays the melody from the timer's user hook (interrupt 1Ch).
//
// music_install hooks music_tick; music_start speeds timer 0 up to the song's
// tick rate and plays from the beginning; every tick reads items, takes the
// articulation steps, gates the speaker (port 0x61 bits 0 and 1) and sends
// the divisor to timer 2. music_stop silences it and gives timer 0 its
// standard rate back; music_remove puts the old hook back.
#pragma once

#include <cstdint>
#include <span>

#include "music/melody.h"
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

// The song the sequencer plays: the built-in tune and note table unless told
// otherwise (tests play small hand-made melodies). Takes effect at once; call
// it before music_start. The data must outlive its playing.
void play_song(const SongHeader& header, std::span<const uint8_t> items,
               std::span<const uint16_t, 64> divisors = note_divisors);
void play_default_song();

}  // namespace music

// SPDX-License-Identifier: MIT
// The tune: song header, note table, articulation tables and the melody items.
//
// Melody items, read one after another from the song's melody start:
//   first byte  bytes  kind
//   0x00-0x3F   2      note: note number, then its length in ticks (1-255)
//   0x40-0x7F   1      short note: note number + 0x40, the length of the last
//                      note or glide that had one
//   0x80-0xBF   2      glide: start note + 0x80, length; the target is the low
//                      six bits of the next item's first byte
//   0xC0-0xCF   1      articulation select: table (byte - 0xC0) from the next note on
//   0xFF 0xFF   2      end marker: back to the loop position
// Articulation step byte: low nibble = ticks to the next step (0: no more steps
// in this note); high nibble 0 = unchanged, 0xF = speaker off, otherwise a
// pitch step of n = bits 4-6, up when bit 7 is set (see pitch_step).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace music {

struct SongHeader {
    uint16_t melody_start;
    std::array<std::span<const uint8_t>, 3> articulation;
    uint16_t tick_divisor;
    uint16_t loop_position;
};

extern const std::array<uint16_t, 64> note_divisors;
extern const SongHeader song;
std::span<const uint8_t> melody();

// Where the score put its loop mark; the song header's loop position must
// name the same byte.
extern const uint16_t melody_loop_mark;

// One tick: a pitch on its first tick, an octave up on the second, then silence.
inline constexpr std::array<uint8_t, 4> articulation_0 = {0x01, 0x91, 0xF0, 0xF0};
// Two ticks at pitch, then silence.
inline constexpr std::array<uint8_t, 3> articulation_1 = {0x02, 0xF0, 0xF0};
// An octave up, then a fourth above the note, then silence.
inline constexpr std::array<uint8_t, 4> articulation_2 = {0x91, 0x11, 0xF0, 0xF0};

inline constexpr uint16_t end_marker = 0xFFFF;
inline constexpr uint32_t timer_hz = 1'193'182;

// The articulation's pitch step on a divisor, in 16 bits as the timer takes it:
// up    (d >> 1) + ... + (d >> n)                  about d * (1 - 2^-n)
// down  (d >> 1) + ... + (d >> n) + (d >> (n - 1)) about d * (1 + 2^-n)
constexpr uint16_t pitch_step(uint16_t divisor, uint8_t step) {
    const unsigned n = (step >> 4) & 7;
    uint16_t sum = 0;
    for (unsigned i = 1; i <= n; ++i) sum = uint16_t(sum + (divisor >> i));
    if ((step & 0x80) == 0 && n > 0) sum = uint16_t(sum + (divisor >> (n - 1)));
    return sum;
}

}  // namespace music

// SPDX-License-Identifier: MIT
// The song header, the note table and the articulation tables. The melody
// items themselves are compiled from data/music/jingle_bells.score.
#include "music/melody.h"

namespace music {

// Timer-2 divisors of equal-tempered pitches, entry 40 = A at 440 Hz; twelve
// entries to the octave; entries 0-2 are not notes.
constexpr std::array<uint16_t, 64> note_divisors = {
    0,     0,     0,     22986, 21694, 20477, 19329, 18242,  // 0-7
    17220, 16251, 15340, 14479, 13666, 12899, 12175, 11495,  // 8-15
    10847, 10242, 9661,  9122,  8609,  8128,  7668,  7240,   // 16-23
    6834,  6450,  6088,  5745,  5424,  5119,  4833,  4559,   // 24-31
    4304,  4063,  3835,  3620,  3416,  3225,  3044,  2873,   // 32-39
    2712,  2559,  2416,  2280,  2152,  2032,  1917,  1810,   // 40-47
    1708,  1612,  1522,  1436,  1355,  1279,  1208,  1139,   // 48-55
    1076,  1015,  958,   904,   854,   806,   761,   718,    // 56-63
};

// 1,193,182 Hz / 25,250 = 47.25 ticks a second.
constexpr SongHeader song = {
    .melody_start = 0,
    .articulation = {articulation_0, articulation_1, articulation_2},
    .tick_divisor = 25250,
    .loop_position = 20,
};

}  // namespace music

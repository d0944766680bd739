// The tune: song header, note table, articulation tables and the melody items.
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

}  // namespace music

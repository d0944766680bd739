// SPDX-License-Identifier: MIT
// Test helpers for the sequencer: runs timer ticks on a test machine and
// reads back, from the port log, what each tick did to the speaker.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "music/sequencer.h"
#include "tests/support/test_machine.h"

namespace music_test {

// One timer-0 period at the song's tick rate, in master ticks.
constexpr uint64_t tick_master = 25250 * 12;

struct TickSound {
    std::optional<uint16_t> divisor;  // written to timer 2 at this tick
    bool speaker_on = false;          // port 0x61 bits 0 and 1 after the tick
    bool speaker_written = false;
    bool operator==(const TickSound&) const = default;
};

// Runs `count` ticks, one timer period each, and tells what each one did.
inline std::vector<TickSound> run_ticks(tinsel_test::TestMachine& tm, int count,
                                        uint64_t period = tick_master) {
    std::vector<TickSound> result;
    bool on = false;
    for (const auto& a : tm.ports()) {
        if (a.write && a.port == 0x61) on = (a.value & 3) == 3;
    }
    for (int i = 0; i < count; ++i) {
        const size_t from = tm.ports().size();
        tm.machine().idle(period);
        TickSound tick;
        std::optional<uint8_t> low;
        const auto& log = tm.ports();
        for (size_t k = from; k < log.size(); ++k) {
            const auto& a = log[k];
            if (!a.write) continue;
            if (a.port == 0x61) {
                on = (a.value & 3) == 3;
                tick.speaker_written = true;
            } else if (a.port == 0x42) {
                if (low) {
                    tick.divisor = uint16_t(*low | a.value << 8);
                    low.reset();
                } else {
                    low = a.value;
                }
            }
        }
        tick.speaker_on = on;
        result.push_back(tick);
    }
    return result;
}

}  // namespace music_test

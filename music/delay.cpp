// SPDX-License-Identifier: MIT
// Busy-wait pacing and the error beep.
#include "music/delay.h"

#include "graphics/modes.h"
#include "platform/platform.h"

namespace music {
namespace {
constexpr uint16_t speaker_port = 0x61;
constexpr uint8_t speaker_data = 0x02;
constexpr uint16_t long_wait_count = 50000;
}  // namespace

// The gate-array machine counts its passes at half the number.
void delay(uint16_t count) {
    if (graphics::gs.gate_array_machine) count /= 2;
    if (count != 0) platform::spend(platform::Work::delay_pass, count);
}

void long_wait(uint16_t periods) {
    for (uint16_t i = 0; i < periods; ++i) delay(long_wait_count);
}

// The writes themselves are the time base: high for a + 1 writes, low for
// b + 1, c + 1 times; the timer-2 gate bit goes back as it was read.
void speaker_pulses(uint16_t a, uint16_t b, uint16_t c) {
    platform::cli();
    const uint8_t port = platform::in(speaker_port);
    const uint8_t high = port | speaker_data;
    const uint8_t low = port & uint8_t(~speaker_data);
    for (uint32_t pulse = 0; pulse <= c; ++pulse) {
        for (uint32_t i = 0; i <= a; ++i) platform::out(speaker_port, high);
        for (uint32_t i = 0; i <= b; ++i) platform::out(speaker_port, low);
    }
    platform::sti();
}

// 90 pulses of 92 writes each, the duty falling from 91/92 to 2/92. On the
// standard PC (5.2 us a port access) a pulse every 487 us: 2,053 Hz for
// 43.8 ms; on the jr 1,569 Hz for 57.4 ms; on the at 3,755 Hz for 24.0 ms.
void beep() {
    for (uint16_t i = 0; i < 90; ++i) speaker_pulses(uint16_t(90 - i), i, 0);
}

}  // namespace music

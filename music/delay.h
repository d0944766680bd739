// SPDX-License-Identifier: MIT
// Busy-wait pacing and the error beep.
#pragma once

#include <cstdint>

namespace music {

void delay(uint16_t count);
void long_wait(uint16_t periods);
void speaker_pulses(uint16_t a, uint16_t b, uint16_t c);
void beep();

}  // namespace music

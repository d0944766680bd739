// SPDX-License-Identifier: MIT
// The speaker port 0x61 (bit 0 the timer-2 gate, bit 1 the speaker data; the
// other bits read back as written) and the timeline of the speaker's changes
// that the renderers play: an entry whenever those two bits, timer 2's count
// or its mode change.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pc/bus.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine.h"

namespace pc {

constexpr uint16_t speaker_port = 0x61;
constexpr uint8_t speaker_gate = 0x01;  // timer 2 counts
constexpr uint8_t speaker_data = 0x02;  // the speaker follows timer 2 (or is high without the gate)

class Speaker {
  public:
    explicit Speaker(const Clock& clock) : clock_(clock) {}
    void attach(Bus& bus);

    // The state at power-on: the port clear, timer 2 as the BIOS leaves it.
    void power_on(uint16_t timer2_divisor, uint8_t timer2_mode);
    // Timer 2's count or mode changed.
    void timer2_changed(uint16_t divisor, uint8_t mode);

    uint8_t port() const { return port61_; }
    void write(uint8_t value);

    std::vector<SpeakerEvent> timeline;

  private:
    void record(uint8_t port61, uint16_t divisor, uint8_t mode);  // the state now

    const Clock& clock_;
    uint8_t port61_ = 0;
    uint16_t divisor_ = 0;
    uint8_t mode_ = 3;
};

}  // namespace pc

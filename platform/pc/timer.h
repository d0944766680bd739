// SPDX-License-Identifier: MIT
// The 8253 timer (ports 0x40-0x42 the counts of channels 0-2, 0x43 the
// control word). Channel 0 interrupts the processor at every edge of its
// output; channel 2 drives the speaker. Channel 1 (memory refresh) is not
// modelled.
//
// Control word (0x43):
//   bits 7-6  channel (3 would be the read-back command the 8253 lacks)
//   bits 5-4  access: 0 latch the count, 1 low byte, 2 high byte, 3 low then high
//   bits 3-1  mode 0-5 (6 and 7 are 2 and 3)
//   bit 0     BCD counting (ignored: the program counts in binary)
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc/bus.h"
#include "platform/pc/clock.h"
#include "platform/pc/speaker.h"

namespace pc {

constexpr uint16_t timer_port = 0x40;  // channel n at 0x40 + n
constexpr uint16_t timer_control_port = 0x43;

enum class TimerAccess : uint8_t { latch = 0, low = 1, high = 2, low_then_high = 3 };

// The modes the program and the BIOS use, and the two that wait for a gate.
constexpr uint8_t timer_mode_one_shot = 0;
constexpr uint8_t timer_mode_gated_one_shot = 1;
constexpr uint8_t timer_mode_rate = 2;
constexpr uint8_t timer_mode_square_wave = 3;
constexpr uint8_t timer_mode_gated_strobe = 5;

// The BIOS's setting of timer 2: the beep's count.
constexpr uint16_t bios_beep_divisor = 0x0533;

struct TimerChannel {
    uint8_t mode = timer_mode_square_wave;
    TimerAccess access = TimerAccess::low_then_high;
    uint16_t divisor = 0;  // 0 counts as 65,536
    bool write_high_next = false;
    bool read_high_next = false;
    bool waiting_for_count = false;  // a control word came, its count not yet
    uint8_t low_written = 0;
    bool latched = false;
    uint16_t latch = 0;
    uint64_t loaded_at = 0;  // master ticks

    uint64_t period_ticks() const;
};

class Timer {
  public:
    Timer(Clock& clock, Speaker& speaker) : clock_(clock), speaker_(speaker) {}
    void attach(Bus& bus);

    // Timer 0 at 18.2 ticks a second, timer 2 ready for the beep.
    void power_on();
    // Timer 0's output edge has come: the next one, if the mode repeats.
    void edge();

    const TimerChannel& channel(int n) const { return channels_[size_t(n)]; }

    void control(uint8_t value);
    void write(int channel, uint8_t value);
    uint8_t read(int channel);

  private:
    uint16_t count(const TimerChannel& channel) const;
    void reschedule_timer0(bool restart);
    void changed(int channel);

    Clock& clock_;
    Speaker& speaker_;
    std::array<TimerChannel, 3> channels_{};
};

}  // namespace pc

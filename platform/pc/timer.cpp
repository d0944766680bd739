// SPDX-License-Identifier: MIT
#include "platform/pc/timer.h"

#include "platform/pc/machine.h"

namespace pc {

// Answers port reads and writes for three counters without ticking them: a count is worked out
// from the clock when it is asked for. control(), write() and read() share the channel state in
// channels_. A control word other than a latch sets the mode and stops the channel; the complete
// count that follows starts it. Changes to channel 0 become the clock's next edge, and edge() sets
// the one after; changes to channel 2 go to the speaker.
uint64_t TimerChannel::period_ticks() const {
    return uint64_t(divisor ? divisor : 65536) * master_per_pit;
}

void Timer::attach(Bus& bus) {
    for (int n = 0; n < 3; ++n) {
        const auto port = uint16_t(timer_port + n);
        // The bus keeps a raw pointer to this timer, so the timer must stay in place while the bus
        // can call it.
        bus.attach_reader(port, this, [](void* self, uint16_t p) {
            return static_cast<Timer*>(self)->read(p - timer_port);
        });
        bus.attach_writer(port, this, [](void* self, uint16_t p, uint8_t value) {
            static_cast<Timer*>(self)->write(p - timer_port, value);
        });
    }
    bus.attach_writer(timer_control_port, this, [](void* self, uint16_t, uint8_t value) {
        static_cast<Timer*>(self)->control(value);
    });
}

void Timer::power_on() {
    channels_[0] = TimerChannel{};
    channels_[2] = TimerChannel{.divisor = bios_beep_divisor};
    // An absolute time, one period after tick 0, in step with the fresh channel's loaded_at of 0.
    clock_.set_next_timer(channels_[0].period_ticks());
    speaker_.power_on(channels_[2].divisor, channels_[2].mode);
}

void Timer::edge() {
    const TimerChannel& t = channels_[0];
    // Modes 2 and 3 repeat; 0 and 4 give one edge; 1 and 5 wait for a gate
    // that timer 0 never gets.
    const bool repeats = t.mode == timer_mode_rate || t.mode == timer_mode_square_wave;
    // Counted from the edge that was due, not from now, so a late call does not make the later
    // edges drift.
    clock_.set_next_timer(repeats ? clock_.next_timer + t.period_ticks() : never);
}

void Timer::control(uint8_t value) {
    const int n = value >> 6;
    if (n == 3) return;  // the 8253 has no read-back command
    TimerChannel& t = channels_[size_t(n)];
    const auto access = TimerAccess((value >> 4) & 3);
    // A latch freezes the count for reading and leaves mode, access and byte order alone, so the
    // channel runs on.
    if (access == TimerAccess::latch) {
        t.latched = true;
        t.latch = count(t);
        return;
    }
    uint8_t mode = (value >> 1) & 7;
    if (mode > 5) mode -= 4;
    t.mode = mode;
    t.access = access;
    t.write_high_next = false;
    t.read_high_next = false;
    t.latched = false;
    // A control word stops the channel until its new count is complete.
    t.waiting_for_count = true;
    if (n == 0) clock_.set_next_timer(never);
    if (n == 2) changed(2);
}

void Timer::write(int n, uint8_t value) {
    TimerChannel& t = channels_[size_t(n)];
    switch (t.access) {
        case TimerAccess::low:
            t.divisor = value;
            break;
        case TimerAccess::high:
            t.divisor = uint16_t(value << 8);
            break;
        default:
            // The low byte waits in low_written, so the divisor never holds half a new count: 0x33
            // then 0x05 gives 0x0533 at the second write.
            if (!t.write_high_next) {
                t.low_written = value;
                t.write_high_next = true;
                return;
            }
            t.divisor = uint16_t(t.low_written | value << 8);
            t.write_high_next = false;
            break;
    }
    const bool restart = t.waiting_for_count;
    t.waiting_for_count = false;
    if (restart) t.loaded_at = clock_.now;
    if (n == 0) reschedule_timer0(restart);
    if (n == 2) changed(2);
}

void Timer::reschedule_timer0(bool restart) {
    const TimerChannel& t = channels_[0];
    if (t.mode == timer_mode_gated_one_shot || t.mode == timer_mode_gated_strobe) {
        // No edge is pending after a control word or after the single edge of modes 0 and 4; a new
        // count then starts from now.
        clock_.set_next_timer(never);
    } else if (restart || clock_.next_timer == never) {
        clock_.set_next_timer(clock_.now + t.period_ticks());
    }
    // Otherwise a new count of a running channel takes over at its next edge.
}

uint16_t Timer::count(const TimerChannel& t) const {
    // The result runs from n down to 1, and a full 65,536 reads as 0 in 16 bits. With n = 1000 and
    // 600 elapsed, mode 3 gives 1000 - 200 = 800, the others 400.
    const uint64_t n = t.divisor ? t.divisor : 65536;
    const uint64_t elapsed = (clock_.now - t.loaded_at) / master_per_pit;
    // Mode 3 counts down by two, twice a period.
    const uint64_t value =
        t.mode == timer_mode_square_wave ? n - (elapsed * 2) % n : n - elapsed % n;
    return uint16_t(value);
}

uint8_t Timer::read(int n) {
    TimerChannel& t = channels_[size_t(n)];
    const uint16_t value = t.latched ? t.latch : count(t);
    switch (t.access) {
        case TimerAccess::low:
            t.latched = false;
            return uint8_t(value);
        case TimerAccess::high:
            t.latched = false;
            return uint8_t(value >> 8);
        default:
            if (!t.read_high_next) {
                t.read_high_next = true;
                return uint8_t(value);
            }
            t.read_high_next = false;
            // The latch is let go only after the high byte, so both halves come from one count.
            t.latched = false;
            return uint8_t(value >> 8);
    }
}

void Timer::changed(int n) {
    if (n == 2) speaker_.timer2_changed(channels_[2].divisor, channels_[2].mode);
}

}  // namespace pc

// The I/O ports: the 8253 timer (0x40-0x43), the speaker port 0x61, the
// 8259's end of interrupt (0x20) and the colour adapter (0x3D4/0x3D5 CRT
// controller, 0x3D8 mode control, 0x3D9 colour select, 0x3DA status and, on
// the jr, its gate array). Every other port reads 0xFF and ignores writes.
//
// A port acts at the moment of the access; its cost is charged after.
#include "platform/pc/machine_impl.h"

namespace pc {

// ---- The 8253 ----
//
// Control word (0x43):  bits 7-6 channel, 5-4 access (0 latch, 1 low byte,
// 2 high byte, 3 low then high), 3-1 mode (6 and 7 are 2 and 3), 0 BCD
// (ignored: the program counts in binary).

void Machine::Impl::timer_control(uint8_t value) {
    const int channel = value >> 6;
    if (channel == 3) return;  // the 8253 has no read-back command
    TimerChannel& t = timers[channel];
    const uint8_t access = (value >> 4) & 3;
    if (access == 0) {
        t.latched = true;
        t.latch = timer_count(t);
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
    if (channel == 0) next_timer = never;
    if (channel == 2) record_speaker();
}

void Machine::Impl::timer_write(int channel, uint8_t value) {
    TimerChannel& t = timers[channel];
    switch (t.access) {
        case 1:
            t.divisor = value;
            break;
        case 2:
            t.divisor = uint16_t(value << 8);
            break;
        default:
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
    if (restart) t.loaded_at = now;
    if (channel == 0) reschedule_timer0(restart);
    if (channel == 2) record_speaker();
}

void Machine::Impl::reschedule_timer0(bool restart) {
    const TimerChannel& t = timers[0];
    const uint64_t period = uint64_t(t.divisor ? t.divisor : 65536) * master_per_pit;
    if (t.mode == 1 || t.mode == 5) {
        next_timer = never;
    } else if (restart || next_timer == never) {
        next_timer = now + period;
    }
    // Otherwise a new count of a running channel takes over at its next edge.
}

uint16_t Machine::Impl::timer_count(const TimerChannel& t) const {
    const uint64_t n = t.divisor ? t.divisor : 65536;
    const uint64_t elapsed = (now - t.loaded_at) / master_per_pit;
    // Mode 3 counts down by two, twice a period.
    const uint64_t count = t.mode == 3 ? n - (elapsed * 2) % n : n - elapsed % n;
    return uint16_t(count);
}

uint8_t Machine::Impl::timer_read(int channel) {
    TimerChannel& t = timers[channel];
    const uint16_t count = t.latched ? t.latch : timer_count(t);
    switch (t.access) {
        case 1:
            t.latched = false;
            return uint8_t(count);
        case 2:
            t.latched = false;
            return uint8_t(count >> 8);
        default:
            if (!t.read_high_next) {
                t.read_high_next = true;
                return uint8_t(count);
            }
            t.read_high_next = false;
            t.latched = false;
            return uint8_t(count >> 8);
    }
}

void Machine::Impl::record_speaker() {
    const TimerChannel& t = timers[2];
    if (!speaker.empty()) {
        const SpeakerEvent& last = speaker.back();
        if ((last.port61 & 3) == (port61 & 3) && last.divisor == t.divisor &&
            last.timer2_mode == t.mode)
            return;
    }
    speaker.push_back({now, port61, t.divisor, t.mode});
}

// ---- The colour adapter ----

uint8_t Machine::Impl::status() const {
    // 912 master ticks a line, 640 of them displayed; 262 lines a frame, 200
    // displayed; vertical sync from line 224 for 16 lines.
    const uint64_t position = now % master_per_frame;
    const uint64_t line = position / master_per_line;
    const uint64_t dot = position % master_per_line;
    uint8_t value = 0;
    if (dot >= 640 || line >= 200) value |= 0x01;
    if (line >= 224 && line < 240) value |= 0x08;
    return value;
}

uint8_t Machine::Impl::in(uint16_t port) {
    switch (port) {
        case 0x40:
        case 0x41:
        case 0x42:
            return timer_read(port - 0x40);
        case 0x61:
            return port61;
        case 0x3D4:
            return crtc_index;
        case 0x3D5:
            return crtc_index < crtc.size() ? crtc[crtc_index] : 0xFF;
        case 0x3DA:
            if (config.kind == Kind::jr) gate_address_next = true;
            return status();
        default:
            return 0xFF;
    }
}

void Machine::Impl::out(uint16_t port, uint8_t value) {
    switch (port) {
        case 0x20:
            // Non-specific or specific end of interrupt.
            if ((value & 0xF8) == 0x20 || (value & 0xF8) == 0x60) eoi_sent = true;
            break;
        case 0x40:
        case 0x41:
        case 0x42:
            timer_write(port - 0x40, value);
            break;
        case 0x43:
            timer_control(value);
            break;
        case 0x61: {
            const uint8_t before = port61;
            port61 = value;
            if ((before ^ value) & 3) record_speaker();
            break;
        }
        case 0x3D4:
            crtc_index = value & 0x1F;
            break;
        case 0x3D5:
            if (crtc_index < crtc.size()) crtc[crtc_index] = value;
            break;
        case 0x3D8:
            mode_control = value;
            break;
        case 0x3D9:
            colour_select = value;
            break;
        case 0x3DA:
            if (config.kind != Kind::jr) break;
            // The gate array: a register number, then its value.
            if (gate_address_next) {
                gate_index = value & 0x1F;
            } else {
                gate_regs[gate_index] = value;
            }
            gate_address_next = !gate_address_next;
            break;
        default:
            break;
    }
}

namespace {

// The enhanced adapter's 6-bit colour as a 200-line display shows it: the
// low three bits are blue, green and red, bit 4 the intensity.
uint8_t rgbi_of_enhanced(uint8_t value) {
    return uint8_t((value & 7) | ((value & 0x10) >> 1));
}

}  // namespace

DisplayState Machine::display() const {
    const Impl& m = *impl_;
    DisplayState d;
    d.bios_mode = m.bios_mode;
    d.mode_control = m.mode_control;
    d.colour_select = m.colour_select;
    d.crtc = m.crtc;
    d.palette_regs_active = m.has_palette_regs();
    if (m.config.kind == Kind::jr) {
        for (int i = 0; i < 16; ++i) d.palette_regs[i] = m.gate_regs[0x10 + i] & 0x0F;
        d.palette_regs[16] = m.gate_regs[2] & 0x0F;
        d.blink = (m.gate_regs[3] & 0x02) != 0;
    } else if (m.config.adapter == Adapter::enhanced) {
        for (int i = 0; i < 17; ++i) d.palette_regs[i] = rgbi_of_enhanced(m.enhanced_palette[i]);
        d.blink = m.enhanced_blink;
    } else {
        d.blink = (m.mode_control & 0x20) != 0;
    }
    if (m.config.kind == Kind::jr && m.bios_mode == 9) {
        d.vram = m.jr_page;
    } else {
        d.vram = m.vram;
    }
    return d;
}

}  // namespace pc

namespace platform {

uint8_t in(uint16_t port) {
    pc::Machine::Impl& m = pc::current().impl();
    const uint8_t value = m.in(port);
    m.trace.in(m.now, port, value);
    if (m.config.port_hook) m.config.port_hook(m.now, port, value, false);
    m.run_cpu(m.cost.port);
    return value;
}

void out(uint16_t port, uint8_t value) {
    pc::Machine::Impl& m = pc::current().impl();
    m.out(port, value);
    m.log("out %x %02x", unsigned(port), unsigned(value));
    if (m.config.port_hook) m.config.port_hook(m.now, port, value, true);
    m.run_cpu(m.cost.port);
}

}  // namespace platform

// SPDX-License-Identifier: MIT
// The inside of the emulated PC: its parts on one board, the processor's
// interrupt flag, and what runs the clock. Each part keeps its own state
// and attaches its ports to the bus; what crosses parts (the timer's
// interrupt, the BIOS's mode set, DOS's key reads) is here and in the
// sources that implement the platform functions. Nothing outside
// platform/pc includes it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "platform/pc/adapter.h"
#include "platform/pc/bus.h"
#include "platform/pc/clock.h"
#include "platform/pc/dos.h"
#include "platform/pc/enhanced.h"
#include "platform/pc/files.h"
#include "platform/pc/gate_array.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory.h"
#include "platform/pc/speaker.h"
#include "platform/pc/timer.h"
#include "platform/pc/timing.h"
#include "platform/pc/trace.h"

namespace pc {

struct Machine::Impl {
    Impl(Machine& self, Config config, Frontend& frontend);

    // First, as the program's every charge reads it: the clock, with
    // whether a hook watches the ports or the work (clock.watched).
    Clock clock;

    Machine& self;
    Config config;
    Frontend& frontend;
    const Costs& cost;
    Trace trace;

    Bus bus;
    Speaker speaker{clock};
    uint64_t speaker_base = 0;              // changes forgotten before speaker.timeline[0]
    std::vector<uint64_t> speaker_readers;  // changes each reader has rendered
    Timer timer{clock, speaker};
    InterruptController interrupts;
    ColourAdapter adapter{clock};
    GateArray gate_array{adapter};  // the jr's
    EnhancedPalette enhanced;       // the enhanced adapter's
    Memory memory{config.kind, config.adapter};
    uint8_t bios_mode = 3;  // the BIOS's video mode
    Keyboard keyboard;
    Dos dos;
    Files files;

    bool interrupt_flag = true;  // the processor's

    // ---- The clock (machine.cpp) ----
    // The program's work: interrupts that fall inside it extend it.
    void run_cpu(uint64_t ticks) {
        if (clock.crosses_nothing(ticks)) {
            clock.now += ticks;
            return;
        }
        run_cpu_through(ticks);
    }
    // The rare charge that reaches something.
    [[gnu::noinline]] void run_cpu_through(uint64_t ticks);
    void idle_until(uint64_t when);
    void dispatch_due();
    void hold_pause();  // until the key that ends a pause
    bool holding_pause = false;

    // ---- The timer interrupt (machine.cpp) ----
    void timer_edge();
    void deliver_pending();
    void timer_service();

    // ---- The BIOS (bios.cpp) ----
    void power_on();
    void set_mode(uint8_t bios_mode, bool charge);
    void teletype(uint8_t code);  // teletype.cpp
    bool has_palette_regs() const {
        return config.kind == Kind::jr || config.adapter == Adapter::enhanced;
    }

    // ---- DOS (dos.cpp) ----
    void dos_enter(uint8_t function);  // the cost, then a pending Ctrl-Break
    void issue_break();
    Key wait_for_key();                   // the next key typed, or from the front end
    void console(std::string_view text);  // DOS's console output, through the teletype

    // A trace line, when tracing.
    template <class... Args>
    void log(const char* format, Args... args) {
        if (!trace.on()) return;
        if constexpr (sizeof...(Args) == 0) {
            trace.line(clock.now, format);
        } else {
            char text[256];
            std::snprintf(text, sizeof text, format, args...);
            trace.line(clock.now, text);
        }
    }
};

// The board of the current machine, for the platform functions.
extern Machine::Impl* current_board;
[[noreturn]] void no_current_machine();
inline Machine::Impl& board() {
    if (!current_board) [[unlikely]]
        no_current_machine();
    return *current_board;
}

}  // namespace pc

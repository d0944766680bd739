// SPDX-License-Identifier: MIT
// The 8259 interrupt controller, as far as the timer's interrupt goes: the
// request latch of line 0, the service in progress, and the end of
// interrupt written to port 0x20. Its mask and other commands are not
// modelled; no other line interrupts.
//
// Command byte (0x20): bits 7-5 001 a non-specific end of interrupt, 011 a
// specific one (bits 2-0 the line); the rest is ignored.
#pragma once

#include <cstdint>

#include "platform/pc/bus.h"

namespace pc {

constexpr uint16_t interrupt_command_port = 0x20;
constexpr uint8_t eoi_command_mask = 0xF8;
constexpr uint8_t eoi_non_specific = 0x20;
constexpr uint8_t eoi_specific = 0x60;

struct InterruptController {
    bool requested = false;   // line 0's request, held while it cannot be served
    bool in_service = false;  // the timer service runs
    bool eoi_sent = false;

    void attach(Bus& bus);
    void command(uint8_t value) {
        const uint8_t c = value & eoi_command_mask;
        if (c == eoi_non_specific || c == eoi_specific) eoi_sent = true;
    }
};

}  // namespace pc

// SPDX-License-Identifier: MIT
#include "platform/pc/interrupts.h"

namespace pc {

// Hooks port 0x20 to command(), which records an end of interrupt in eoi_sent.
void InterruptController::attach(Bus& bus) {
    bus.attach_writer(interrupt_command_port, this, [](void* self, uint16_t, uint8_t value) {
        static_cast<InterruptController*>(self)->command(value);
    });
}

}  // namespace pc

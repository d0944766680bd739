// SPDX-License-Identifier: MIT
#include "platform/pc/gate_array.h"

namespace pc {

// Routes port 0x3DA through one toggle shared by both directions: a write alternates between
// latching a register number, masked to 0-31 so that it stays inside regs, and storing a value
// there; a read rearms it.
void GateArray::attach(Bus& bus) {
    bus.attach_reader(
        status_port, this,
        [](void* self, uint16_t) { return static_cast<GateArray*>(self)->read_status(); },
        ColourAdapter::status_until_of);
    bus.attach_writer(status_port, this, [](void* self, uint16_t, uint8_t value) {
        static_cast<GateArray*>(self)->write(value);
    });
}

uint8_t GateArray::read_status() {
    address_next_ = true;
    return adapter_.status();
}

void GateArray::write(uint8_t value) {
    if (address_next_) {
        index_ = value & gate_index_mask;
    } else {
        regs[index_] = value;
    }
    address_next_ = !address_next_;
}

}  // namespace pc

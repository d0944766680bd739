// SPDX-License-Identifier: MIT
// The program's port accesses: through the bus to the part that decodes
// the port (a port nobody decodes reads 0xFF and ignores writes), into the
// trace and the port hook, then charged. A port acts at the moment of the
// access; its cost is charged after.
//
// A poll (poll_until) of a port whose value is a function of the time (the
// status port) is charged in one step: every read before the value can next
// change, or before the next due frame, timer edge or event, fails as the
// one before it did, so those reads cost their ticks at once. A read whose
// charge reaches something due goes through the ordinary path, which
// dispatches it. With a trace or a port hook watching, the poll reads one
// read at a time, so that they see every read.
#include <algorithm>

#include "platform/pc/machine_impl.h"

namespace platform {

uint8_t in(uint16_t port) {
    pc::Machine::Impl& m = pc::board();
    const uint8_t value = m.bus.read(port);
    m.trace.in(m.clock.now, port, value);
    if (m.config.port_hook) m.config.port_hook(m.clock.now, port, value, false);
    m.run_cpu(m.cost.port);
    return value;
}

uint8_t poll_until(uint16_t port, uint8_t mask, uint8_t want) {
    pc::Machine::Impl& m = pc::board();
    if (m.clock.watched || !m.bus.predictable(port)) {
        for (;;) {
            const uint8_t value = in(port);
            if ((value & mask) == want) return value;
        }
    }
    const uint64_t cost = m.cost.port;
    pc::Clock& clock = m.clock;
    for (;;) {
        const uint8_t value = m.bus.read(port);
        if ((value & mask) == want) {
            m.run_cpu(cost);
            return value;
        }
        // Reads at now, now + cost, ... all fail until the value may change;
        // their charges reach nothing due while they end before it.
        const uint64_t span = m.bus.unchanged_until(port, mask, clock.now) - clock.now;
        const uint64_t failing = span / cost + (span % cost != 0);
        const uint64_t free = clock.due > clock.now ? (clock.due - clock.now - 1) / cost : 0;
        const uint64_t reads = std::min(failing, free);
        if (reads == 0) {
            m.run_cpu(cost);  // this read's charge reaches something due
        } else {
            clock.now += reads * cost;
        }
    }
}

void out(uint16_t port, uint8_t value) {
    pc::Machine::Impl& m = pc::board();
    m.bus.write(port, value);
    m.log("out %x %02x", unsigned(port), unsigned(value));
    if (m.config.port_hook) m.config.port_hook(m.clock.now, port, value, true);
    m.run_cpu(m.cost.port);
}

}  // namespace platform

// The program's port accesses: through the bus to the part that decodes
// the port (a port nobody decodes reads 0xFF and ignores writes), into the
// trace and the port hook, then charged. A port acts at the moment of the
// access; its cost is charged after.
#include "platform/pc/machine_impl.h"

namespace platform {

uint8_t in(uint16_t port) {
    pc::Machine::Impl& m = pc::current().impl();
    const uint8_t value = m.bus.read(port);
    m.trace.in(m.clock.now, port, value);
    if (m.config.port_hook) m.config.port_hook(m.clock.now, port, value, false);
    m.run_cpu(m.cost.port);
    return value;
}

void out(uint16_t port, uint8_t value) {
    pc::Machine::Impl& m = pc::current().impl();
    m.bus.write(port, value);
    m.log("out %x %02x", unsigned(port), unsigned(value));
    if (m.config.port_hook) m.config.port_hook(m.clock.now, port, value, true);
    m.run_cpu(m.cost.port);
}

}  // namespace platform

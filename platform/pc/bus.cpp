// SPDX-License-Identifier: MIT
#include "platform/pc/bus.h"

#include <stdexcept>

namespace pc {

void Bus::attach_reader(uint16_t port, void* part, Reader reader, Until until) {
    if (port >= ports_.size()) throw std::logic_error("a port outside the bus");
    ports_[port].reader = reader;
    ports_[port].read_part = part;
    ports_[port].until = until;
}

void Bus::attach_writer(uint16_t port, void* part, Writer writer) {
    if (port >= ports_.size()) throw std::logic_error("a port outside the bus");
    ports_[port].writer = writer;
    ports_[port].write_part = part;
}

}  // namespace pc

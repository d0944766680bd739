// SPDX-License-Identifier: MIT
// The I/O bus: each part of the machine attaches handlers for the ports it
// decodes; a port nobody decodes reads 0xFF and ignores writes. A reader may
// say how long its value stays the same (until), which lets a poll of the
// port be charged in one step.
//
// A handler is a plain function with the part it belongs to, so that a port
// access costs one indirect call.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

class Bus {
  public:
    using Reader = uint8_t (*)(void* part, uint16_t port);
    using Writer = void (*)(void* part, uint16_t port, uint8_t value);
    // The first time after `time` at which the bits of mask in a read of
    // the port may differ from those of a read at `time`.
    using Until = uint64_t (*)(const void* part, uint16_t port, uint8_t mask, uint64_t time);

    void attach_reader(uint16_t port, void* part, Reader reader, Until until = nullptr);
    void attach_writer(uint16_t port, void* part, Writer writer);

    uint8_t read(uint16_t port) const {
        if (port >= ports_.size() || !ports_[port].reader) return 0xFF;
        const Port& p = ports_[port];
        return p.reader(p.read_part, port);
    }
    void write(uint16_t port, uint8_t value) const {
        if (port >= ports_.size() || !ports_[port].writer) return;
        const Port& p = ports_[port];
        p.writer(p.write_part, port, value);
    }
    bool predictable(uint16_t port) const {
        return port < ports_.size() && ports_[port].until != nullptr;
    }
    // Only for a predictable port.
    uint64_t unchanged_until(uint16_t port, uint8_t mask, uint64_t time) const {
        const Port& p = ports_[port];
        return p.until(p.read_part, port, mask, time);
    }

  private:
    struct Port {
        Reader reader = nullptr;
        Writer writer = nullptr;
        Until until = nullptr;
        void* read_part = nullptr;
        void* write_part = nullptr;
    };
    // The ports of the PC's own board and adapters; nothing here decodes more.
    std::array<Port, 0x400> ports_{};
};

}  // namespace pc

// SPDX-License-Identifier: MIT
// Helpers of the graphics tests: the screen read back pixel by pixel from
// the layout of video memory (worked out here from the lines and banks, not
// through the package's tables), a screen full of varied bytes, and the
// port writes since a point.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "graphics/modes.h"
#include "platform/platform.h"
#include "tests/support/test_machine.h"

namespace graphics_test {

// Screen line of pixel row y (y counts from the bottom).
inline unsigned line_of(unsigned mode, unsigned y) {
    return (mode <= 3 ? 99u : 199u) - y;
}

// The byte offset and the bit position of pixel (x, y) of a pixel mode.
struct PixelPlace {
    uint32_t offset;
    unsigned shift;  // of the pixel's lowest bit in its byte
    uint8_t mask;    // of the pixel's bits, before the shift
};
inline PixelPlace pixel_place(unsigned mode, unsigned x, unsigned y) {
    const unsigned line = line_of(mode, y);
    switch (mode) {
        case 2:
            return {line * 80 + (x | 1), (x & 1) ? 0u : 4u, 0x0F};
        case 3:
            return {line * 160 + (x | 1), (x & 1) ? 0u : 4u, 0x0F};
        case 4:
            return {(line % 2) * 0x2000 + line / 2 * 80 + x / 4, 6 - 2 * (x % 4), 0x03};
        case 5:
            return {(line % 2) * 0x2000 + line / 2 * 80 + x / 8, 7 - x % 8, 0x01};
        default:
            return {(line % 4) * 0x2000 + line / 4 * 160 + x / 2, (x & 1) ? 0u : 4u, 0x0F};
    }
}

// Where pixel row y of modes 4, 5 and 6 begins.
inline uint32_t line_start(unsigned mode, unsigned y) {
    const unsigned line = line_of(mode, y);
    return mode == 6 ? (line % 4) * 0x2000 + line / 4 * 160 : (line % 2) * 0x2000 + line / 2 * 80;
}

inline uint8_t pixel_at(unsigned mode, unsigned x, unsigned y) {
    const PixelPlace p = pixel_place(mode, x, y);
    return (graphics::screen_buffer()[p.offset] >> p.shift) & p.mask;
}

inline void set_pixel_at(unsigned mode, unsigned x, unsigned y, uint8_t value) {
    const PixelPlace p = pixel_place(mode, x, y);
    uint8_t& byte = graphics::screen_buffer()[p.offset];
    byte = static_cast<uint8_t>((byte & ~(p.mask << p.shift)) | ((value & p.mask) << p.shift));
}

// Fills the current mode's buffer with bytes of a fixed pseudo-random run.
inline void fill_pattern(uint32_t seed = 12345) {
    for (uint8_t& byte : graphics::screen_buffer()) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(seed >> 16);
    }
}

inline std::vector<uint8_t> screen_copy() {
    const auto screen = graphics::screen_buffer();
    return {screen.begin(), screen.end()};
}

// Port writes from the index'th access on.
inline std::vector<tinsel_test::PortAccess> writes_since(tinsel_test::TestMachine& machine,
                                                         size_t index, uint16_t port) {
    std::vector<tinsel_test::PortAccess> found;
    const auto& all = machine.ports();
    for (size_t i = index; i < all.size(); ++i) {
        if (all[i].write && all[i].port == port) found.push_back(all[i]);
    }
    return found;
}

inline size_t reads_since(tinsel_test::TestMachine& machine, size_t index, uint16_t port) {
    size_t count = 0;
    const auto& all = machine.ports();
    for (size_t i = index; i < all.size(); ++i) count += !all[i].write && all[i].port == port;
    return count;
}

// The machine kind a mode can be set on.
inline pc::Kind kind_for(unsigned mode) {
    return mode == 6 ? pc::Kind::jr : pc::Kind::pc;
}

}  // namespace graphics_test

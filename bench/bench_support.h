// SPDX-License-Identifier: MIT
// What the benchmarks share: a current machine in mode 4, and a patterned
// 2-bit picture in the heap.
#pragma once

#include <cstdint>

#include "graphics/modes.h"
#include "graphics/picture.h"
#include "runtime/heap.h"
#include "tests/support/test_machine.h"

namespace bench_support {

struct Mode4 {
    tinsel_test::TestMachine machine;
    Mode4() {
        graphics::set_mode(4);
        graphics::select_palette(5);
    }
};

// A picture of `bytes_per_row` x `rows` bytes at 2 bits a pixel, in the heap.
inline graphics::Picture make_picture(uint16_t bytes_per_row, uint16_t rows) {
    const uint16_t data = uint16_t(bytes_per_row * rows);
    const uint16_t addr = runtime::alloc(uint16_t(data + graphics::picture_header_bytes));
    runtime::set_word_at(addr, uint16_t(data + graphics::picture_header_bytes));
    runtime::set_word_at(uint16_t(addr + 2), uint16_t(bytes_per_row * 4));
    runtime::set_word_at(uint16_t(addr + 4), rows);
    runtime::data_area[uint16_t(addr + 10)] = 2;
    for (uint16_t i = 0; i < data; ++i)
        runtime::data_area[uint16_t(addr + 11 + i)] = uint8_t(i * 7);
    return graphics::Picture{addr};
}

}  // namespace bench_support

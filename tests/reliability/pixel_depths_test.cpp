// SPDX-License-Identifier: MIT
// Pictures of every depth from 1 to 8 bits a pixel drawn pixel by pixel in
// mode 4, as a library record of any depth can ask: each pixel is its bits,
// most significant first and straight on across byte boundaries, masked to
// the mode's colours.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/modes.h"
#include "graphics/picture.h"
#include "runtime/heap.h"
#include "tests/support/test_machine.h"

namespace {

// One row of values packed at `bits` a pixel, most significant bits first.
std::vector<uint8_t> pack_row(const std::vector<uint8_t>& values, unsigned bits) {
    std::vector<uint8_t> row((values.size() * bits + 7) / 8, 0);
    for (size_t j = 0; j < values.size(); ++j)
        for (unsigned b = 0; b < bits; ++b)
            if (values[j] >> (bits - 1 - b) & 1) {
                const size_t bit = j * bits + b;
                row[bit / 8] |= uint8_t(0x80 >> (bit % 8));
            }
    return row;
}

// The colour of pixel x on the top line of mode 4.
unsigned top_line_pixel(unsigned x) {
    const auto vram = platform::video_memory(0xB800);
    return vram[x / 4] >> (6 - 2 * (x % 4)) & 3;
}

TEST(PixelDepths, EveryDepthDrawsItsOwnBitsMasked) {
    for (unsigned bits = 1; bits <= 8; ++bits) {
        SCOPED_TRACE(std::to_string(bits) + " bits a pixel");
        tinsel_test::TestMachine m;
        graphics::set_mode(4);
        std::vector<uint8_t> values;
        for (unsigned j = 0; j < 16; ++j) values.push_back(uint8_t((j * 5 + 3) % (1u << bits)));
        const std::vector<uint8_t> row = pack_row(values, bits);
        const uint16_t size = uint16_t(11 + row.size());
        const graphics::Picture picture{runtime::alloc(size)};
        runtime::set_word_at(picture.addr, size);
        runtime::set_word_at(uint16_t(picture.addr + 2), uint16_t(values.size()));
        runtime::set_word_at(uint16_t(picture.addr + 4), 1);
        runtime::data_area[picture.addr + 10] = uint8_t(bits);
        std::copy(row.begin(), row.end(), runtime::data_area.begin() + picture.addr + 11);

        graphics::move_to(1, 199);
        graphics::draw_picture_pixels(picture);
        const unsigned mask = bits == 1 ? 1 : 3;
        for (unsigned j = 0; j < values.size(); ++j)
            EXPECT_EQ(top_line_pixel(1 + j), values[j] & mask) << "pixel " << j;
    }
}

}  // namespace

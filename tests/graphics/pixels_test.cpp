// SPDX-License-Identifier: MIT
// The row tables, the mask tables, the pixel writers of every mode, plot.
#include "graphics/pixels.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/graphics/graphics_fixture.h"

namespace {

using graphics::gs;
using namespace graphics_test;
using tinsel_test::TestMachine;

// Walks the lines of each layout from the top, bank by bank, and checks
// that row y of the table is where line max y - y begins.
TEST(RowTables, FollowTheLayouts) {
    for (unsigned i = 0; i < 100; ++i) {
        EXPECT_EQ(graphics::text_rows[i], i * 80);
        // Block rows count up from the bottom: i = 0 gives 99 * 80 = 7920 and i = 99 gives 0,
        // while text rows count down from the top.
        EXPECT_EQ(graphics::block_rows[i], (99 - i) * 80);
    }
    unsigned next_in_bank[4] = {0, 0x2000, 0x4000, 0x6000};
    unsigned two_bank[200], four_bank[200];
    for (unsigned line = 0; line < 200; ++line) {
        two_bank[line] = next_in_bank[line % 2] + (line / 2) * 80;
        four_bank[line] = next_in_bank[line % 4] + (line / 4) * 160;
    }
    for (unsigned y = 0; y < 200; ++y) {
        EXPECT_EQ(graphics::two_bank_rows[y], two_bank[199 - y]) << "y " << y;
        EXPECT_EQ(graphics::four_bank_rows[y], four_bank[199 - y]) << "y " << y;
    }
    EXPECT_EQ(graphics::two_bank_rows[0], 0x3EF0);
    EXPECT_EQ(graphics::two_bank_rows[199], 0);
    EXPECT_EQ(graphics::four_bank_rows[0], 0x6000 + 49 * 160);
}

TEST(MaskTables, FollowTheirRules) {
    for (unsigned p = 0; p < 4; ++p) {
        // Pixel 0 sits in the top two bits. For p = 1 the mask is 0xC0 >> 2 = 0x30 and its
        // complement 0xCF. The cast matters because ~ yields a negative int, which would not equal
        // the byte.
        EXPECT_EQ(graphics::four_colour_keep[p], uint8_t(~(0xC0 >> (2 * p))));
        for (unsigned c = 0; c < 4; ++c) {
            EXPECT_EQ(graphics::four_colour_bits[c][p], uint8_t(c << (6 - 2 * p)));
        }
    }
    for (unsigned q = 0; q < 8; ++q) {
        EXPECT_EQ(graphics::two_colour_set[q], 0x80 >> q);
        EXPECT_EQ(graphics::two_colour_clear[q], uint8_t(~(0x80 >> q)));
    }
}

// One plot call and its effect on one byte: the byte at offset holds before, and must hold after
// once the pixel is written.
struct WriteCase {
    uint16_t mode;
    uint16_t x, y;
    uint8_t colour, xor_mode;
    uint8_t before;
    uint32_t offset;
    uint8_t after;
};

const WriteCase write_cases[] = {
    // Mode 2: attribute byte of cell x >> 1, even x the high nibble.
    {2, 0, 99, 5, 0, 0x12, 1, 0x52},
    {2, 1, 99, 5, 0, 0x12, 1, 0x15},
    {2, 3, 98, 0xA, 1, 0x12, 83, 0x18},
    {2, 2, 0, 0xF, 1, 0x12, 99 * 80 + 3, 0xE2},
    // Mode 3: cell rows of 160 bytes.
    {3, 158, 99, 7, 0, 0x00, 159, 0x70},
    {3, 5, 97, 3, 1, 0xFF, 2 * 160 + 5, 0xFC},
    // Mode 4: four pixels a byte.
    {4, 0, 0, 3, 0, 0x00, 0x3EF0, 0xC0},
    {4, 319, 199, 1, 0, 0xFF, 79, 0xFD},
    {4, 5, 198, 2, 0, 0x55, 0x2001, 0x65},
    {4, 6, 197, 2, 1, 0x55, 81, 0x5D},
    {4, 7, 197, 0, 1, 0x55, 81, 0x55},
    {4, 4, 197, 0, 0, 0xFF, 81, 0x3F},
    // Mode 5: eight pixels a byte; colour 0 clears, and does nothing by xor.
    {5, 9, 199, 1, 0, 0x00, 1, 0x40},
    {5, 9, 199, 0, 0, 0xFF, 1, 0xBF},
    {5, 9, 199, 1, 1, 0xFF, 1, 0xBF},
    {5, 9, 199, 0, 1, 0xAA, 1, 0xAA},
    {5, 639, 0, 1, 0, 0x00, 0x3EF0 + 79, 0x01},
    // Mode 6: two pixels a byte, four banks.
    {6, 2, 199, 9, 0, 0x34, 1, 0x94},
    {6, 3, 199, 9, 0, 0x34, 1, 0x39},
    {6, 3, 198, 9, 1, 0x34, 0x2001, 0x3D},
    {6, 319, 0, 0xF, 0, 0x00, 0x6000 + 49 * 160 + 159, 0x0F},
};

TEST(PixelWriters, ChangeOnlyThePixelsBits) {
    for (const WriteCase& c : write_cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " x " + std::to_string(c.x) + " y " +
                     std::to_string(c.y) + " colour " + std::to_string(c.colour) + " xor " +
                     std::to_string(c.xor_mode));
        TestMachine machine(kind_for(c.mode));
        graphics::set_mode(c.mode);
        fill_pattern();
        // The known byte goes in before the copy is taken, so expected differs from the screen in
        // this one byte, and the full comparison below also catches a stray write elsewhere.
        graphics::screen_buffer()[c.offset] = c.before;
        auto expected = screen_copy();
        expected[c.offset] = c.after;
        gs.draw_colour = c.colour;
        gs.xor_mode = c.xor_mode;
        graphics::plot(c.x, c.y);
        EXPECT_EQ(screen_copy(), expected);
        EXPECT_EQ(gs.position_x, c.x);
        EXPECT_EQ(gs.position_y, c.y);
    }
}

// Every pixel of every pixel mode, each colour, read back by the layout.
TEST(PixelWriters, EveryPixelLandsWhereTheLayoutSays) {
    for (uint16_t mode : {2, 3, 4, 5, 6}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        TestMachine machine(kind_for(mode));
        graphics::set_mode(mode);
        graphics::set_no_retrace_wait(1);
        unsigned wrong = 0;
        for (unsigned y = 0; y <= gs.clip_max_y; ++y) {
            for (unsigned x = 0; x <= gs.clip_max_x; ++x) {
                // The colour changes from pixel to pixel, so a write to the wrong place shows up.
                // With four colours, x = 0 to 3 on row 0 gives 0, 3, 2, 1.
                gs.draw_colour = static_cast<uint8_t>((x * 7 + y * 3) % (gs.max_colour + 1u));
                graphics::plot_pixel(uint16_t(x), uint16_t(y));
            }
        }
        // Reading starts after the last write, so a pixel that spoils a neighbour drawn earlier is
        // found too.
        for (unsigned y = 0; y <= gs.clip_max_y; ++y) {
            for (unsigned x = 0; x <= gs.clip_max_x; ++x) {
                // Mismatches are counted, which keeps a broken layout from printing a failure for
                // each pixel.
                wrong += pixel_at(mode, x, y) != (x * 7 + y * 3) % (gs.max_colour + 1u);
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(Plot, DropsWhatIsOffTheScreenOrOutOfRange) {
    struct Case {
        uint16_t mode;
        uint16_t x, y;
        uint8_t colour;
    };
    // The coordinates include the first value past an edge and 0xFFFF, which is what -1 becomes in
    // 16 bits. Colours one above the range are dropped, not masked, and modes 0 and 1 take no
    // pixels at all.
    const Case cases[] = {
        {4, 320, 0, 1}, {4, 0xFFFF, 5, 1}, {4, 5, 200, 1},  {4, 5, 0xFFFF, 1},
        {4, 10, 10, 4}, {5, 640, 0, 1},    {5, 10, 10, 2},  {2, 80, 0, 1},
        {2, 0, 100, 1}, {3, 160, 5, 1},    {6, 320, 5, 1},  {6, 0, 10, 16},
        {0, 10, 10, 1}, {1, 10, 10, 1},    {0, 10, 150, 1}, {1, 639, 199, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " x " + std::to_string(c.x) + " y " +
                     std::to_string(c.y));
        TestMachine machine(kind_for(c.mode));
        graphics::set_mode(c.mode);
        fill_pattern();
        const auto before = screen_copy();
        gs.draw_colour = c.colour;
        graphics::plot(c.x, c.y);
        EXPECT_EQ(screen_copy(), before);
        // The position moves even when nothing is drawn, and keeps the value as passed, 0xFFFF
        // included.
        EXPECT_EQ(gs.position_x, c.x);
        EXPECT_EQ(gs.position_y, c.y);
    }
}

TEST(Plot, WideBlockModeWaitsForRetraceBeforeEachPixel) {
    struct Case {
        pc::Kind kind;
        uint8_t no_wait;
        bool waits;
    };
    const Case cases[] = {
        {pc::Kind::pc, 0, true}, {pc::Kind::pc, 1, false}, {pc::Kind::jr, 0, false}};
    for (const Case& c : cases) {
        TestMachine machine(c.kind);
        graphics::set_mode(3);
        graphics::set_no_retrace_wait(c.no_wait);
        // The port log keeps growing, so its size here marks where the accesses made by plot
        // begin.
        const size_t from = machine.ports().size();
        graphics::plot(10, 10);
        EXPECT_EQ(reads_since(machine, from, 0x3DA) > 0, c.waits);
        EXPECT_EQ(pixel_at(3, 10, 10), 1);
    }
    // Mode 2 never waits.
    TestMachine machine;
    graphics::set_mode(2);
    const size_t from = machine.ports().size();
    graphics::plot(10, 10);
    // The whole log must stay the same size, so a read or write of any port by plot would fail
    // here, not just one of 0x3DA.
    EXPECT_EQ(machine.ports().size(), from);
}

}  // namespace

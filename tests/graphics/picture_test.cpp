// SPDX-License-Identifier: MIT
// Picture records: new, draw, draw by pixels, capture, and the byte blocks.
#include "graphics/picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/pixels.h"
#include "runtime/heap.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using graphics::gs;
using graphics::Picture;
using runtime::data_area;
using namespace graphics_test;
using tinsel_test::TestMachine;

// A live view into the data area: writing through it changes the picture. Unlike 16-bit offsets it
// does not wrap, so the count must end inside the area.
std::span<uint8_t> pixels_of(Picture p, uint32_t count) {
    return {&data_area[p.data()], count};
}

// A Picture of the current mode with the given rows of bytes, bottom row first.
Picture picture_of(uint16_t width, const std::vector<std::vector<uint8_t>>& rows) {
    // new_picture lays out the header and the size; its fill of colour 0 is then overwritten row
    // by row.
    const Picture p = graphics::new_picture(0, width, uint16_t(rows.size()));
    // The header takes 11 bytes. Three rows of width 7 in mode 4 give a size of 17, so (17 - 11) /
    // 3 = 2 bytes per row. The list of rows must not be empty, as its length is the divisor.
    const size_t stride = (p.size() - 11u) / rows.size();
    uint16_t at = p.data();
    for (const auto& row : rows) {
        EXPECT_EQ(row.size(), stride);
        for (uint8_t byte : row) data_area[at++] = byte;
    }
    return p;
}

TEST(NewPicture, SizesAndFill) {
    struct Case {
        uint16_t mode;
        uint8_t colour;
        uint16_t width, height;
        uint16_t size;
        uint8_t byte;
    };
    // Each size is the row rounded up to whole bytes, times the height, plus 11. Width 5 in mode 4
    // is 10 bits, so 2 bytes; two rows make 4 + 11 = 15. The fill repeats the colour through the
    // byte, padding included: 1 in mode 4 gives 0x55.
    const Case cases[] = {
        {4, 3, 5, 2, 15, 0xFF},   {4, 1, 4, 200, 211, 0x55}, {4, 2, 320, 1, 91, 0xAA},
        {5, 1, 9, 3, 17, 0xFF},   {5, 0, 9, 3, 17, 0x00},    {6, 9, 3, 2, 15, 0x99},
        {2, 0xA, 1, 1, 12, 0xAA}, {4, 0, 1, 1, 12, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " colour " + std::to_string(c.colour));
        TestMachine machine(kind_for(c.mode));
        graphics::set_mode(c.mode);
        const Picture p = graphics::new_picture(c.colour, c.width, c.height);
        ASSERT_TRUE(p);
        EXPECT_EQ(p.size(), c.size);
        EXPECT_EQ(p.width(), c.width);
        EXPECT_EQ(p.height(), c.height);
        EXPECT_EQ(p.x_offset(), 0);
        EXPECT_EQ(p.y_offset(), 0);
        EXPECT_EQ(p.bits_per_pixel(), gs.bits_per_pixel);
        EXPECT_EQ(graphics::picture_data_size(c.width, c.height, gs.bits_per_pixel), c.size - 11);
        // The heap may hand out a larger block than asked for, so the capacity is checked as a
        // lower bound.
        EXPECT_GE(runtime::block_capacity(p.addr), c.size);
        for (uint8_t byte : pixels_of(p, c.size - 11u)) EXPECT_EQ(byte, c.byte);
    }
}

TEST(DrawPicture, RowsGoUpFromThePositionAtItsByteColumn) {
    TestMachine machine;
    graphics::set_mode(4);
    fill_pattern();
    auto expected = screen_copy();
    const Picture p = picture_of(7, {{0x11, 0x12}, {0x21, 0x22}, {0x31, 0x32}});
    graphics::move_to(6, 10);  // byte column 1: from pixel 4
    graphics::draw_picture(p);
    // Row 0 of the data is the bottom row, so r counts upwards from y 10. Starting from a copy of
    // the patterned screen also catches bytes written anywhere else.
    for (unsigned r = 0; r < 3; ++r) {
        expected[line_start(4, 10 + r) + 1] = uint8_t(0x11 + 0x10 * r);
        expected[line_start(4, 10 + r) + 2] = uint8_t(0x12 + 0x10 * r);
    }
    EXPECT_EQ(screen_copy(), expected);
    EXPECT_EQ(gs.position_x, 6);
    EXPECT_EQ(gs.position_y, 10);

    // The offsets of the record move it; the position stays.
    runtime::set_word_at(uint16_t(p.addr + 6), 8);
    runtime::set_word_at(uint16_t(p.addr + 8), 0xFFFF);  // one row lower
    // The x offset 8 makes 6 + 8 = 14, which lies in byte column 3, and the y offset 0xFFFF wraps
    // 100 to 99. The expected screen still contains the first draw, so that one must stay as well.
    graphics::move_to(6, 100);
    graphics::draw_picture(p);
    for (unsigned r = 0; r < 3; ++r) {
        expected[line_start(4, 99 + r) + 3] = uint8_t(0x11 + 0x10 * r);
        expected[line_start(4, 99 + r) + 4] = uint8_t(0x12 + 0x10 * r);
    }
    EXPECT_EQ(screen_copy(), expected);
}

TEST(DrawPicture, ExclusiveOrTwiceRestores) {
    for (uint16_t mode : {4, 5, 6}) {
        TestMachine machine(kind_for(mode));
        graphics::set_mode(mode);
        fill_pattern();
        const auto before = screen_copy();
        const Picture p = picture_of(uint16_t(8 * gs.pixels_per_byte),
                                     {{0xF0, 0x0F, 0x55, 0xAA, 0x12, 0x34, 0x56, 0x78},
                                      {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}});
        // x 40 is a multiple of the pixels per byte in all three modes, so the picture starts at
        // byte column 10, 5 or 20 in modes 4, 5 and 6.
        graphics::move_to(40, 60);
        gs.xor_mode = 1;
        graphics::draw_picture(p);
        const uint32_t at = line_start(mode, 60) + 40 / (8 / gs.bits_per_pixel);
        // Checked between the two draws, because a draw that did nothing at all would also leave
        // the screen as it was.
        EXPECT_EQ(graphics::screen_buffer()[at], before[at] ^ 0xF0);
        graphics::draw_picture(p);
        EXPECT_EQ(screen_copy(), before);
    }
}

TEST(DrawPicture, NullOrEmptyDrawsNothing) {
    TestMachine machine;
    graphics::set_mode(4);
    fill_pattern();
    const auto before = screen_copy();
    graphics::draw_picture(Picture{});
    graphics::draw_picture_pixels(Picture{});
    // A width or height of zero still gives a record that may be passed on; drawing it must write
    // nothing.
    graphics::draw_picture(graphics::new_picture(3, 0, 5));
    graphics::draw_picture(graphics::new_picture(3, 5, 0));
    graphics::draw_picture_pixels(graphics::new_picture(3, 0, 5));
    EXPECT_EQ(screen_copy(), before);
}

// What a draw that may not fit writes, worked out byte by byte: rows on the
// screen, byte columns inside the row, data inside the block.
std::vector<uint8_t> expected_draw(std::vector<uint8_t> screen, unsigned mode, uint16_t x,
                                   uint16_t y, unsigned row_bytes, unsigned rows,
                                   const std::vector<uint8_t>& data) {
    // The screen arrives by value, so the caller's copy stays as it was. The column is x divided
    // by the pixels per byte, without a sign: x 0xFFF8 in mode 4 becomes column 16382, so a
    // picture starting left of the screen is dropped whole and not drawn in part.
    const unsigned per_byte = 8 / graphics::mode_table[mode].bits_per_pixel;
    const unsigned line_bytes = graphics::mode_table[mode].row_bytes;
    for (unsigned r = 0; r < rows; ++r) {
        // The row number wraps in 16 bits, so a picture at y 0xFFFE has its third row at y 0. Rows
        // above 199 are skipped, yet they still use up their data.
        const uint16_t row_y = uint16_t(y + r);
        if (row_y > 199) continue;
        for (unsigned i = 0; i < row_bytes; ++i) {
            const unsigned column = x / per_byte + i;
            // The second condition stops at the end of the data, which matters when the height
            // promises more rows than the block has bytes for.
            if (column >= line_bytes || r * row_bytes + i >= data.size()) continue;
            screen[line_start(mode, row_y) + column] = data[r * row_bytes + i];
        }
    }
    return screen;
}

TEST(DrawPicture, KeepsToTheScreenWhateverThePosition) {
    struct Case {
        uint16_t mode;
        uint16_t x, y;
        uint16_t width, height;
    };
    const Case cases[] = {
        {4, 0, 0, 320, 200},     // the whole screen: fits exactly
        {4, 100, 197, 12, 6},    // three rows above the top line
        {4, 312, 50, 16, 3},     // half the row past its end
        {4, 316, 199, 320, 2},   // both
        {4, 0xFFF8, 50, 16, 3},  // left of the screen
        {4, 40, 0xFFFE, 8, 5},   // two rows below the bottom
        {5, 632, 100, 24, 4},   {6, 318, 198, 8, 4}, {6, 0, 0xFF00, 8, 0x200},
        {4, 0, 0, 0xFFFF, 2},  // a width whose byte count wraps in 16 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " at " + std::to_string(c.x) + "," +
                     std::to_string(c.y) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        TestMachine machine(kind_for(c.mode));
        graphics::set_mode(c.mode);
        fill_pattern(7);
        const auto before = screen_copy();
        const Picture p = graphics::new_picture(0, c.width, c.height);
        // Computed in 16 bits on purpose: for width 0xFFFF in mode 4 the sum wraps to 2, and 2 >>
        // 2 is 0 bytes per row, so nothing is expected on the screen.
        const unsigned row_bytes = uint16_t(c.width + gs.pixels_per_byte - 1) >> gs.pixel_shift;
        const unsigned data_bytes = uint16_t(p.size() - 11);
        std::vector<uint8_t> data(data_bytes);
        // Because 37 is odd, the values repeat only after 256 bytes, so a byte drawn in the wrong
        // column or row will differ from its neighbours.
        for (unsigned i = 0; i < data_bytes; ++i) data[i] = uint8_t(i * 37 + 1);
        std::copy(data.begin(), data.end(), pixels_of(p, data_bytes).begin());
        graphics::move_to(c.x, c.y);
        graphics::draw_picture(p);
        EXPECT_EQ(screen_copy(),
                  expected_draw(before, c.mode, c.x, c.y, row_bytes, c.height, data));
    }
}

// Placements anywhere in 16 bits, sizes up to larger than the screen: the
// draw is always the rule's, byte for byte.
TEST(DrawPicture, RandomPlacementsFollowTheRule) {
    // The seed is fixed, so each run tries the same placements and a failure can be repeated.
    uint32_t seed = 2024;
    auto next = [&](uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        // The upper bits are used because the low bits of such a generator repeat after a few
        // steps. The result runs from 0 to below - 1.
        return (seed >> 8) % below;
    };
    for (uint16_t mode : {4, 5, 6}) {
        TestMachine machine(kind_for(mode));
        graphics::set_mode(mode);
        for (int round = 0; round < 40; ++round) {
            fill_pattern(uint32_t(round));
            const auto before = screen_copy();
            const uint16_t width = uint16_t(1 + next(400));
            const uint16_t height = uint16_t(1 + next(250));
            const Picture p = graphics::new_picture(0, width, height);
            const unsigned data_bytes = uint16_t(p.size() - 11);
            std::vector<uint8_t> data(data_bytes);
            for (uint8_t& byte : data) byte = uint8_t(next(256));
            std::copy(data.begin(), data.end(), pixels_of(p, data_bytes).begin());
            // The subtraction wraps, so x covers -400 to 699 and y -300 to 399 as 16-bit values:
            // off the screen on either side, across an edge or inside.
            const uint16_t x = uint16_t(next(1100) - 400), y = uint16_t(next(700) - 300);
            graphics::move_to(x, y);
            graphics::draw_picture(p);
            const unsigned row_bytes = uint16_t(width + gs.pixels_per_byte - 1) >> gs.pixel_shift;
            ASSERT_EQ(screen_copy(), expected_draw(before, mode, x, y, row_bytes, height, data))
                << "mode " << mode << " at " << x << "," << y << " " << width << "x" << height;
            // A picture can take 200 * 250 + 11 = 50011 bytes here, most of the 64 KB data area,
            // so each must be released before the next round allocates.
            runtime::release(p.addr);
        }
    }
}

TEST(DrawPicture, ReadsNothingPastThePicturesBlock) {
    TestMachine machine;
    graphics::set_mode(4);
    const Picture small = graphics::new_picture(1, 4, 2);     // 2 data bytes, 0x55
    const Picture next = graphics::new_picture(3, 320, 100);  // 0xFF right behind it
    // The test means something only if the second picture lies above the first, where a draw that
    // read too far would pick up its bytes.
    ASSERT_GT(next.addr, small.addr);
    // The height is the word at offset 4 of the record. Its block still holds two rows of one
    // byte.
    runtime::set_word_at(uint16_t(small.addr + 4), 150);  // a height the block does not hold
    graphics::move_to(0, 0);
    graphics::draw_picture(small);
    graphics::draw_picture_pixels(small);
    const auto screen = graphics::screen_buffer();
    for (unsigned y = 0; y < 150; ++y) {
        // Rows 0 and 1 show the picture's own 0x55. From row 2 on the screen must still be zero,
        // as set_mode left it, for both ways of drawing.
        EXPECT_EQ(screen[line_start(4, y)], y < 2 ? 0x55 : 0x00) << "y " << y;
    }
}

// A picture that lies inside the screen is drawn without a check per row,
// by a copy chosen by its row length; one that reaches past an edge by a
// byte or a row is clipped. Row lengths at each change of the copy, at the
// corners and one step past them, copied and combined, drawn as a picture
// and by its plan: the rule's bytes every time.
TEST(DrawPicture, RowLengthsAtTheEdgesFollowTheRule) {
    const unsigned lengths[] = {1,  2,  3,  4,  5,  7,  8,  15,  16,  17,  31,  32,  33,  48, 49,
                                63, 64, 65, 79, 80, 96, 97, 112, 113, 127, 128, 129, 159, 160};
    for (uint16_t mode : {4, 5, 6}) {
        TestMachine machine(kind_for(mode));
        graphics::set_mode(mode);
        const unsigned line_bytes = graphics::current_mode().row_bytes;
        uint32_t seed = mode;
        for (const unsigned row_bytes : lengths) {
            // A line of modes 4 and 5 has 80 bytes, so the longer rows are tried in mode 6 alone,
            // whose lines have 160.
            if (row_bytes > line_bytes) continue;
            for (const uint16_t height : {1, 2, 5}) {
                const Picture p =
                    graphics::new_picture(0, uint16_t(row_bytes * gs.pixels_per_byte), height);
                std::vector<uint8_t> data(row_bytes * height);
                for (uint8_t& byte : data)
                    byte = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
                std::copy(data.begin(), data.end(), pixels_of(p, uint32_t(data.size())).begin());
                // The plan is made once and then used at every position, both copied and combined,
                // so it must not fix the position or gs.xor_mode at the time it is made.
                const graphics::DrawPlan plan = graphics::plan_draw(p);
                // For 79 bytes in an 80-byte line this is column 1. Column 2 then pushes the last
                // byte of each row off the screen, just as y 201 - height pushes off the top row.
                const unsigned right = line_bytes - row_bytes;  // the last column it fits at
                for (const unsigned column : {0u, right, right + 1})
                    for (const unsigned y : {0u, 200u - height, 201u - height})
                        for (const bool combine : {false, true})
                            for (const bool planned : {false, true}) {
                                fill_pattern(seed);
                                const auto before = screen_copy();
                                const uint16_t x = uint16_t(column * gs.pixels_per_byte);
                                auto expected = expected_draw(before, mode, x, uint16_t(y),
                                                              row_bytes, height, data);
                                if (combine) {
                                    // Drawing over an all-zero screen gives the picture's bytes
                                    // where it lands and 0 elsewhere. Exclusive-or with 0 changes
                                    // nothing, so this one formula covers the clipped parts too.
                                    const auto drawn =
                                        expected_draw(std::vector<uint8_t>(before.size()), mode, x,
                                                      uint16_t(y), row_bytes, height, data);
                                    for (size_t i = 0; i < expected.size(); ++i)
                                        expected[i] = uint8_t(before[i] ^ drawn[i]);
                                }
                                gs.xor_mode = combine ? 1 : 0;
                                graphics::move_to(x, uint16_t(y));
                                planned ? graphics::draw_planned(plan) : graphics::draw_picture(p);
                                // Put back before the assertion, which returns from the test on a
                                // mismatch and would otherwise leave the mode on in the shared gs.
                                gs.xor_mode = 0;
                                ASSERT_EQ(screen_copy(), expected)
                                    << "mode " << mode << ", " << row_bytes << " x " << height
                                    << " at column " << column << ", row " << y
                                    << (combine ? ", combined" : "")
                                    << (planned ? ", planned" : "");
                            }
                runtime::release(p.addr);
            }
        }
    }
}

TEST(DrawPicturePixels, ClipsPixelByPixelAndKeepsTheState) {
    TestMachine machine;
    graphics::set_mode(4);
    graphics::clear_screen(0);
    // Eight pixels 1 2 3 1 2 3 1 2, two rows.
    const Picture p = picture_of(8, {{0x6D, 0xB6}, {0x6D, 0xB6}});
    // Drawing pixels of several colours must not leave the last one behind as the draw colour, so
    // a known value is set here and checked at the end.
    gs.draw_colour = 2;
    graphics::move_to(0xFFFC, 198);  // four pixels left of the screen, one row above it
    graphics::draw_picture_pixels(p);
    const uint8_t values[8] = {1, 2, 3, 1, 2, 3, 1, 2};
    // x 0xFFFC counts as -4, so the first four pixels fall off the left edge and screen pixel 0
    // gets the fifth, values[4] = 2. Unlike draw_picture, this draw keeps the part that is on the
    // screen.
    for (unsigned x = 0; x < 8; ++x) {
        EXPECT_EQ(pixel_at(4, x, 198), x < 4 ? values[x + 4] : 0) << "x " << x;
        EXPECT_EQ(pixel_at(4, x, 199), x < 4 ? values[x + 4] : 0) << "x " << x;
    }
    EXPECT_EQ(gs.draw_colour, 2);
    EXPECT_EQ(gs.position_x, 0xFFFC);
    EXPECT_EQ(gs.position_y, 198);

    // At any x, not only on byte boundaries; colour 0 is drawn too.
    graphics::clear_screen(3);
    // x 5 is in the middle of a byte. Pixels 5 to 7 must become 0 while 4, in the same byte, and 8
    // and 9 keep the 3 of the clear.
    graphics::move_to(5, 0);
    graphics::draw_picture_pixels(graphics::new_picture(0, 3, 1));
    for (unsigned x = 3; x < 10; ++x) EXPECT_EQ(pixel_at(4, x, 0), x >= 5 && x < 8 ? 0 : 3);
}

TEST(DrawPicturePixels, MasksValuesOfAnotherPacking) {
    TestMachine machine;
    graphics::set_mode(4);
    graphics::clear_screen(0);
    const Picture p = picture_of(8, {{0x7E, 0x9B}});  // as 4-bit values: 7 14 9 11
    // The record is changed by hand to width 4 (word at offset 2) and 4 bits per pixel (byte at
    // offset 10), so the same two bytes per row now hold four values.
    runtime::set_word_at(uint16_t(p.addr + 2), 4);
    data_area[uint16_t(p.addr + 10)] = 4;
    graphics::move_to(10, 10);
    graphics::draw_picture_pixels(p);
    // Mode 4 keeps the low two bits of each value: 7, 14, 9 and 11 become 3, 2, 1 and 3.
    const uint8_t want[4] = {3, 2, 1, 3};
    for (unsigned x = 0; x < 4; ++x) EXPECT_EQ(pixel_at(4, 10 + x, 10), want[x]);
}

TEST(CapturePicture, SizesAndCorners) {
    TestMachine machine;
    graphics::set_mode(4);
    fill_pattern();
    graphics::move_to(72, 80);
    // Both corners belong to the picture: 215 - 72 + 1 = 144 wide and 163 - 80 + 1 = 84 high. A
    // row is 144 / 4 = 36 bytes, so the size is 36 * 84 + 11 = 3035.
    const Picture a = graphics::capture_picture(215, 163);
    EXPECT_EQ(a.size(), 3035);
    EXPECT_EQ(a.width(), 144);
    EXPECT_EQ(a.height(), 84);
    EXPECT_EQ(a.x_offset(), 0);
    EXPECT_EQ(a.y_offset(), 0);
    EXPECT_EQ(a.bits_per_pixel(), 2);
    EXPECT_EQ(graphics::picture_data_size(144, 84, 2), 36 * 84);
    // The other corners give the same Picture; the position is kept.
    const std::pair<std::pair<uint16_t, uint16_t>, std::pair<uint16_t, uint16_t>> corners[] = {
        {{215, 163}, {72, 80}}, {{72, 163}, {215, 80}}, {{215, 80}, {72, 163}}};
    for (const auto& [from, to] : corners) {
        graphics::move_to(from.first, from.second);
        const Picture b = graphics::capture_picture(to.first, to.second);
        EXPECT_EQ(gs.position_x, from.first);
        EXPECT_EQ(gs.position_y, from.second);
        ASSERT_EQ(b.size(), a.size());
        // The whole record is compared, header included, so the offsets and the size must not
        // depend on the corner the capture began from.
        EXPECT_TRUE(
            std::equal(&data_area[a.addr], &data_area[a.addr] + a.size(), &data_area[b.addr]));
    }
}

// Every pixel of a capture, padding included, is the screen's pixel at the
// same place: the rows are shifted so that the left edge comes first.
TEST(CapturePicture, StoresTheScreenPixelsFromTheLeftEdge) {
    struct Case {
        uint16_t mode;
        uint16_t left, bottom, width, height;
    };
    const Case cases[] = {
        {4, 5, 7, 21, 5},  {4, 4, 0, 316, 200}, {4, 7, 190, 9, 10}, {4, 6, 30, 1, 1},
        {5, 13, 3, 30, 4}, {5, 1, 3, 7, 2},     {5, 8, 3, 8, 2},    {6, 3, 100, 11, 3},
        {6, 2, 199, 4, 1}, {4, 0, 0, 320, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " left " + std::to_string(c.left));
        TestMachine machine(kind_for(c.mode));
        graphics::set_mode(c.mode);
        fill_pattern(c.left * 31u + c.width);
        graphics::move_to(c.left, c.bottom);
        const Picture p = graphics::capture_picture(uint16_t(c.left + c.width - 1),
                                                    uint16_t(c.bottom + c.height - 1));
        const unsigned bits = gs.bits_per_pixel;
        // Bits per row rounded up to whole bytes: 21 pixels of mode 4 are 42 bits, so 6 bytes.
        const unsigned stride = (c.width * bits + 7) / 8;
        ASSERT_EQ(p.size(), stride * c.height + 11);
        unsigned wrong = 0;
        for (unsigned r = 0; r < c.height; ++r) {
            // j runs over all pixels the row's bytes can hold, not just the width: for width 21 in
            // mode 4 up to pixel 23. It stops at the right edge of the screen, past which there is
            // no pixel to compare with.
            for (unsigned j = 0; j < stride * 8 / bits && c.left + j <= gs.clip_max_x; ++j) {
                const uint8_t byte = data_area[p.data() + r * stride + j * bits / 8];
                // The leftmost pixel sits in the highest bits of its byte. In mode 4, pixel 1 is
                // found by shifting right by 8 - 2 - 2 = 4.
                const uint8_t value = (byte >> (8 - bits - (j * bits) % 8)) & ((1 << bits) - 1);
                wrong += value != pixel_at(c.mode, c.left + j, c.bottom + r);
            }
        }
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(machine.machine().display().bios_mode, graphics::mode_table[c.mode].bios_mode);
    }
}

TEST(CapturePicture, RightEdgeShiftTakesThePaddingFromTheByteAfterTheRow) {
    TestMachine machine;
    graphics::set_mode(4);
    fill_pattern(99);
    graphics::move_to(5, 0);
    const Picture p = graphics::capture_picture(319, 199);
    // Pixels 5 to 319 are 315, or 630 bits, so a row takes 79 bytes with two bits of padding.
    ASSERT_EQ(p.size(), 79 * 200 + 11);
    const auto screen = graphics::screen_buffer();
    for (unsigned y : {0u, 1u, 100u, 199u}) {
        const uint32_t line = line_start(4, y);
        const uint8_t last = data_area[p.data() + y * 79 + 78];
        // Left edge 5 is the second pixel of byte column 1, so the rows are shifted left by 2
        // bits. The last byte takes six bits from column 79 and its two padding bits from offset
        // 80, just past the line's end.
        EXPECT_EQ(last, uint8_t(screen[line + 79] << 2 | screen[line + 80] >> 6)) << "y " << y;
    }
}

TEST(CapturePicture, ReadsNothingFromOutsideTheScreen) {
    struct Case {
        uint16_t left, bottom, right, top;
    };
    const Case cases[] = {
        {300, 190, 339, 209},    // past the right and above the top
        {301, 190, 339, 209},    // the same shifted
        {0, 0xFFFE, 7, 0xFFFF},  // below the bottom: negative y
        {0xFFF0, 5, 0xFFFF, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("left " + std::to_string(c.left) + " bottom " + std::to_string(c.bottom));
        TestMachine machine;
        graphics::set_mode(4);
        fill_pattern(5);
        const auto screen = graphics::screen_buffer();
        graphics::move_to(c.left, c.bottom);
        const Picture p = graphics::capture_picture(c.right, c.top);
        // The sizes are taken in 16 bits, so corners below 0 work too: bottom 0xFFFE and top
        // 0xFFFF give two rows.
        const unsigned width = uint16_t(c.right - c.left + 1);
        const unsigned height = uint16_t(c.top - c.bottom + 1);
        const unsigned stride = (width + 3) / 4;
        const unsigned k = (c.left & 3) * 2;
        const unsigned column = c.left / 4;
        for (unsigned r = 0; r < height; ++r) {
            const uint16_t y = uint16_t(c.bottom + r);
            for (unsigned i = 0; i < stride; ++i) {
                uint8_t want = 0;
                // Rows off the screen keep the 0 set above. With y unsigned, one comparison covers
                // both the rows above 199 and the negative ones.
                if (y <= 199) {
                    const uint32_t line = line_start(4, y);
                    auto at = [&](unsigned col, unsigned limit) -> uint8_t {
                        return col < limit ? screen[line + col] : 0;
                    };
                    // An unshifted byte may come from columns 0 to 79. In a shifted row the byte
                    // that supplies the last bits may also be column 80, hence the limit of 81.
                    want =
                        k == 0
                            ? at(column + i, 80)
                            : uint8_t(at(column + i, 80) << k | at(column + i + 1, 81) >> (8 - k));
                }
                EXPECT_EQ(data_area[p.data() + r * stride + i], want)
                    << "row " << r << " byte " << i;
            }
        }
    }
}

// The rule of a capture's bytes: screen bytes outside the row or the buffer
// read as 0, and a shifted row takes its last bits from the byte after it,
// at the right edge the byte just past the row.
std::vector<uint8_t> expected_capture(const std::vector<uint8_t>& screen, unsigned mode,
                                      uint16_t left, uint16_t bottom, unsigned stride,
                                      unsigned height) {
    const unsigned bits = graphics::mode_table[mode].bits_per_pixel;
    const unsigned line_bytes = graphics::mode_table[mode].row_bytes;
    // In mode 5, left 13 gives column 1 and a shift k of 5 bits; in mode 4, left 5 gives column 1
    // and 2 bits.
    const unsigned column = left / (8 / bits);
    const unsigned k = left % (8 / bits) * bits;
    std::vector<uint8_t> data(stride * height);
    for (unsigned r = 0; r < height; ++r) {
        const uint16_t y = uint16_t(bottom + r);
        // The vector starts out zeroed, so a row outside the screen reads as 0 without further
        // work.
        if (y > 199) continue;
        const uint32_t line = line_start(mode, y);
        const auto at = [&](unsigned col, unsigned limit) -> unsigned {
            // The offset is also held against the whole buffer, because the allowed byte past a
            // row must still lie within the screen's memory.
            return col < limit && line + col < screen.size() ? screen[line + col] : 0;
        };
        for (unsigned i = 0; i < stride; ++i)
            data[r * stride + i] = k == 0 ? uint8_t(at(column + i, line_bytes))
                                          : uint8_t(at(column + i, line_bytes) << k |
                                                    at(column + i + 1, line_bytes + 1) >> (8 - k));
    }
    return data;
}

// Row lengths at each change of the copy, aligned and shifted, at the
// corners and one step past them, into a block that held other bytes
// before: every byte of the capture is the rule's, and its header whole.
TEST(CapturePicture, RowLengthsAtTheEdgesFollowTheRule) {
    const unsigned lengths[] = {1,  2,  3,  4,  7,  8,  9,  16, 17,  32,  33,
                                48, 49, 64, 65, 79, 80, 96, 97, 128, 129, 160};
    for (uint16_t mode : {4, 5, 6}) {
        TestMachine machine(kind_for(mode));
        graphics::set_mode(mode);
        const unsigned line_bytes = graphics::current_mode().row_bytes;
        const unsigned per_byte = gs.pixels_per_byte;
        for (const unsigned stride : lengths) {
            if (stride > line_bytes) continue;
            for (const uint16_t height : {1, 3, 200}) {
                const unsigned right = line_bytes - stride;  // the last column it fits at
                for (const unsigned column : {0u, right, right + 1})
                    for (const unsigned shift : {0u, 1u, per_byte - 1})
                        for (const unsigned bottom : {0u, 200u - height, 201u - height}) {
                            const uint16_t left = uint16_t(column * per_byte + shift);
                            // Taking the shift off the width keeps the row at exactly stride
                            // bytes, since the shift is smaller than the pixels in a byte. Stride
                            // 2 with shift 3 in mode 4 gives width 5, which still needs 2 bytes.
                            const uint16_t width = uint16_t(stride * per_byte - shift);
                            fill_pattern(stride * 7 + column + shift + bottom);
                            const auto screen = screen_copy();
                            // A block of the capture's exact size is filled with 0xA5 and
                            // released, so that the capture gets the same memory. A byte it failed
                            // to write would then show as 0xA5 instead of passing as 0.
                            const uint16_t junk = runtime::alloc(uint16_t(stride * height + 11));
                            graphics::fill_bytes(junk, uint16_t(stride * height + 11), 0xA5);
                            runtime::release(junk);
                            graphics::move_to(left, uint16_t(bottom));
                            const Picture p = graphics::capture_picture(
                                uint16_t(left + width - 1), uint16_t(bottom + height - 1));
                            // Without this the comparison could pass on fresh memory and prove
                            // nothing about leftover bytes.
                            ASSERT_EQ(p.addr, junk);
                            EXPECT_EQ(p.size(), stride * height + 11);
                            EXPECT_EQ(p.width(), width);
                            EXPECT_EQ(p.height(), height);
                            EXPECT_EQ(p.x_offset() | p.y_offset(), 0);
                            EXPECT_EQ(p.bits_per_pixel(), gs.bits_per_pixel);
                            const auto data = pixels_of(p, stride * height);
                            ASSERT_EQ(std::vector<uint8_t>(data.begin(), data.end()),
                                      expected_capture(screen, mode, left, uint16_t(bottom), stride,
                                                       height))
                                << "mode " << mode << ", " << stride << " x " << height
                                << " at column " << column << " + " << shift << ", row " << bottom;
                            // Frees the block again, so that the next junk block and the next
                            // capture can share an address as well.
                            runtime::release(p.addr);
                        }
            }
        }
    }
}

TEST(PictureBlocks, WritesStayInsideTheNewBlock) {
    TestMachine machine;
    graphics::set_mode(4);
    // A hole of 76 bytes at the bottom of the heap and a guard block above it.
    const uint16_t hole = runtime::alloc(76);
    const uint16_t guard = runtime::alloc(64);
    // The guard is filled before the hole is opened, so any write past the end of the new block
    // changes a known value.
    graphics::fill_bytes(guard, 64, 0xA5);
    runtime::release(hole);
    // 820 rows of 80 bytes and the header wrap to 75 bytes in 16 bits.
    graphics::move_to(0, 0);
    // 820 * 80 + 11 is 65611, and 65611 - 65536 = 75, which fits the hole of 76 bytes. The capture
    // still runs over 820 rows, so its writes have to stop at the block's end and not at the last
    // row.
    const Picture capture = graphics::capture_picture(319, 819);
    EXPECT_EQ(capture.addr, hole);
    EXPECT_EQ(capture.size(), 75);
    runtime::release(capture.addr);
    // 65,530 one-byte rows and the header wrap to 5.
    const Picture made = graphics::new_picture(3, 4, 65530);
    EXPECT_EQ(made.addr, hole);
    EXPECT_EQ(made.size(), 5);
    for (unsigned i = 0; i < 64; ++i) EXPECT_EQ(data_area[guard + i], 0xA5) << i;
}

TEST(ByteBlocks, MoveBytesOverlapsEitherWay) {
    TestMachine machine;
    const uint16_t p = 0x3000;
    auto load = [&] {
        for (unsigned i = 0; i < 12; ++i) data_area[p + i] = uint8_t(i + 1);
    };
    load();
    // The arguments are source, destination, count. The destination lies one byte higher, so
    // copying from the low end would spread the first 1 over the whole run; the expected bytes
    // need a copy that starts at the top.
    graphics::move_bytes(p, p + 1, 10);
    const std::vector<uint8_t> up = {1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12};
    EXPECT_EQ(std::vector<uint8_t>(&data_area[p], &data_area[p + 12]), up);
    load();
    // Now the destination is one byte lower, and copying from the top would spread the 11
    // downwards instead.
    graphics::move_bytes(p + 1, p, 10);
    const std::vector<uint8_t> down = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11, 12};
    EXPECT_EQ(std::vector<uint8_t>(&data_area[p], &data_area[p + 12]), down);
    load();
    // A count of zero must move nothing: a loop that counts down before testing would run through
    // the whole area.
    graphics::move_bytes(p, p + 3, 0);
    EXPECT_EQ(data_area[p + 3], 4);
    // Offsets wrap at the end of the data area.
    data_area[0xFFFE] = 0x11;
    data_area[0xFFFF] = 0x22;
    data_area[0x0000] = 0x33;
    // Overlap and wrap at once: the second byte goes to offset 0, and 0x22 must be read at 0xFFFF
    // before the first byte lands there.
    graphics::move_bytes(0xFFFE, 0xFFFF, 2);
    EXPECT_EQ(data_area[0xFFFF], 0x11);
    EXPECT_EQ(data_area[0x0000], 0x22);
}

TEST(ByteBlocks, FillBytes) {
    TestMachine machine;
    graphics::fill_bytes(0x3000, 5, 0xA7);
    // The bytes just before and after the run are checked as well, which catches a fill that
    // starts early or goes one too far.
    EXPECT_EQ(data_area[0x2FFF], 0);
    for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(data_area[0x3000 + i], 0xA7);
    EXPECT_EQ(data_area[0x3005], 0);
    // The second byte wraps from 0xFFFF to offset 0.
    graphics::fill_bytes(0xFFFF, 2, 7);
    EXPECT_EQ(data_area[0xFFFF], 7);
    EXPECT_EQ(data_area[0x0000], 7);
}

}  // namespace

namespace {

// The copies take machine time by what they move, so that a scroll or a
// dissolve lasts on the clock.
TEST(PictureCost, DrawsAndCapturesTakeTimeByTheirBytes) {
    TestMachine machine;
    graphics::set_mode(4);
    const Picture small = graphics::new_picture(1, 4, 1);
    const Picture large = graphics::new_picture(1, 320, 200);
    // Measures by the simulated machine's own clock, so the result does not depend on how fast the
    // test itself runs.
    auto time_of = [&](auto&& work) {
        const uint64_t before = machine.machine().now();
        work();
        return machine.machine().now() - before;
    };
    const uint64_t one = time_of([&] { graphics::draw_picture(small); });
    const uint64_t full = time_of([&] { graphics::draw_picture(large); });
    // One byte against 80 * 200 = 16000. The factor of 100 is far below that ratio, which leaves
    // room for a fixed cost per call.
    EXPECT_GT(full, 100 * one);
    // Starting at x 5 makes the capture shift its 79 * 200 bytes, so the shifted copy is measured
    // as well as the plain one.
    graphics::move_to(5, 0);
    const uint64_t shifted = time_of([&] { graphics::capture_picture(319, 199); });
    EXPECT_GT(shifted, 100 * one);
}

}  // namespace

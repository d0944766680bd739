// SPDX-License-Identifier: MIT
// The character set: the shapes the program and the display rely on.
#include "platform/pc/font8x8.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace {

std::array<uint8_t, 8> glyph(int code) {
    std::array<uint8_t, 8> g{};
    for (int r = 0; r < 8; ++r) g[r] = pc::font8x8[8 * code + r];
    return g;
}

TEST(CharacterSet, BlocksAndBlanksAreExact) {
    struct Case {
        int code;
        std::array<uint8_t, 8> rows;
    };
    const Case cases[] = {
        {0x00, {0, 0, 0, 0, 0, 0, 0, 0}},  // blank
        {0x20, {0, 0, 0, 0, 0, 0, 0, 0}},
        {0xFF, {0, 0, 0, 0, 0, 0, 0, 0}},  // the non-breaking space
        {0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0xDC, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0xDD, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},
        // The block-graphics modes show two pixels a cell through this one.
        {0xDE, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}},
        {0xDF, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        {0x5F, {0, 0, 0, 0, 0, 0, 0, 0xFF}},  // the graphics cursor
        {0xC4, {0, 0, 0, 0, 0xFF, 0, 0, 0}},  // the setup's Enter and Backspace signs
    };
    for (const Case& c : cases) EXPECT_EQ(glyph(c.code), c.rows) << std::hex << c.code;
}

TEST(CharacterSet, EveryPrintableCharacterHasItsOwnGlyph) {
    std::set<std::array<uint8_t, 8>> seen;
    for (int code = 0x21; code < 0x7F; ++code) {
        const auto g = glyph(code);
        EXPECT_NE(g, glyph(0)) << std::hex << code;
        EXPECT_TRUE(seen.insert(g).second) << "code " << std::hex << code << " repeats a glyph";
    }
    // The arrows of the setup's help differ from the triangles.
    for (int arrow : {0x18, 0x19, 0x1A, 0x1B})
        for (int triangle : {0x10, 0x11, 0x1E, 0x1F}) EXPECT_NE(glyph(arrow), glyph(triangle));
    // Capitals sit on the same baseline: row 7 is empty but for the tail of "Q".
    for (int code = 'A'; code <= 'Z'; ++code) {
        if (code == 'Q') continue;
        EXPECT_EQ(glyph(code)[7], 0) << char(code);
    }
}

}  // namespace

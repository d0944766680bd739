// SPDX-License-Identifier: MIT
// DOS's console on the screen: the BIOS teletype at the BIOS cursor, in the
// text modes and the graphics modes, its control characters and its scroll.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc/font8x8.h"
#include "platform/pc/machine.h"
#include "platform/platform.h"
#include "tests/support/test_machine.h"

namespace {

using tinsel_test::TestMachine;

// Prints strings through platform::dos_print on a fresh TestMachine and reads the outcome back
// from the machine's memory and state. The platform calls take no machine argument, so each test
// constructs its TestMachine, and sets a video mode if it needs one, before printing. Text tests
// compare whole rows of characters and single attribute bytes. Graphics tests decode pixels out of
// banked video memory and compare them with the font. The cursor is read from the BIOS data area,
// and the bell from the machine's list of speaker events.
constexpr int columns80 = 80;

// The characters of a row of the 80-column text screen, all 80 of them.
std::string text_row(int row) {
    const auto vram = platform::video_memory(0xB800);
    std::string text;
    // A cell is two bytes, the character at the even offset and its attribute after it: row 1,
    // column 1 is character byte (80 + 1) * 2 = 162 and attribute byte 163.
    for (int column = 0; column < columns80; ++column)
        text += char(vram[size_t(row * columns80 + column) * 2]);
    return text;
}

// Fills up to the 80 characters text_row returns, so a comparison also proves that the rest of the
// row is blank. Text longer than 80 would be cut.
std::string padded(std::string text) {
    text.resize(columns80, ' ');
    return text;
}

struct Cursor {
    int column, row;
};
// The BIOS data area keeps page 0's cursor as two bytes, the column at 0x40:0x50 and the row at
// 0x40:0x51.
Cursor bios_cursor() {
    return {platform::peek(0x40, 0x50), platform::peek(0x40, 0x51)};
}

TEST(Teletype, TextGoesToTheBiosCursorAndKeepsTheCellsAttributes) {
    TestMachine t;  // power-on: 80-column text, the cursor at the top left
    auto vram = platform::video_memory(0xB800);
    vram[(columns80 + 1) * 2 + 1] = 0x1E;  // row 1, column 1: yellow on blue
    platform::dos_print("\r\nABORT:- x$");
    EXPECT_EQ(text_row(0), padded(""));
    EXPECT_EQ(text_row(1), padded("ABORT:- x"));
    EXPECT_EQ(vram[(columns80 + 1) * 2 + 1], 0x1E);
    EXPECT_EQ(vram[(columns80 + 2) * 2 + 1], 0x07);
    EXPECT_EQ(bios_cursor().column, 9);
    EXPECT_EQ(bios_cursor().row, 1);
    // The hardware cursor follows it: row 1 x 80 + 9.
    EXPECT_EQ(t.machine().cursor_location(), 89);
    // The console hook sees the text as it was written.
    EXPECT_EQ(t.console(), "\r\nABORT:- x");
}

TEST(Teletype, ControlCharactersMoveTheCursorAsATeletypeDoes) {
    struct Case {
        const char* what;
        std::string text;
        std::string row0, row1;
        Cursor cursor;
    };
    // Each case starts on a new machine with the cursor at the top left. In the tab case A leaves
    // column 1, the tab goes to 8, B leaves 9, the next tab goes to 16 and C leaves 17.
    const Case cases[] = {
        {"backspace moves back and erases nothing", "ABC\b\bX", "AXC", "", {2, 0}},
        {"backspace stops at the left edge", "\b\bA", "A", "", {1, 0}},
        {"carriage return goes to column 0 of the same row", "ABC\rX", "XBC", "", {1, 0}},
        {"line feed keeps the column", "AB\nC", "AB", "  C", {3, 1}},
        {"a tab goes to the next multiple of 8", "A\tB\tC", "A       B       C", "", {17, 0}},
        {"after the last column the next row",
         std::string(80, '-') + "Z",
         std::string(80, '-'),
         "Z",
         {1, 1}},
        {"the bell moves nothing", "A\aB", "AB", "", {2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestMachine t;
        platform::dos_print(c.text);
        EXPECT_EQ(text_row(0), padded(c.row0));
        EXPECT_EQ(text_row(1), padded(c.row1));
        EXPECT_EQ(bios_cursor().column, c.cursor.column);
        EXPECT_EQ(bios_cursor().row, c.cursor.row);
    }
}

TEST(Teletype, FortyColumnTextWrapsAfterColumn39) {
    TestMachine t;
    platform::bios_set_mode(1);
    platform::dos_print(std::string(40, 'a') + "b$");
    const auto vram = platform::video_memory(0xB800);
    EXPECT_EQ(vram[39 * 2], 'a');
    EXPECT_EQ(vram[40 * 2], 'b');  // row 1, column 0
    EXPECT_EQ(bios_cursor().column, 1);
    EXPECT_EQ(bios_cursor().row, 1);
    // The hardware location counts cells at the mode's own width: row 1 x 40 + 1.
    EXPECT_EQ(t.machine().cursor_location(), 41);
}

TEST(Teletype, AtTheBottomRowTheScreenScrollsUpWithTheCursorsAttribute) {
    TestMachine t;
    auto vram = platform::video_memory(0xB800);
    platform::dos_print("top\r\nsecond$");
    // The cursor was on row 1, so 23 line feeds reach row 24 without scrolling yet; the carriage
    // return then puts "last" at column 0 and leaves the cursor at column 4.
    platform::dos_print(std::string(23, '\n') + "\rlast$");  // row 24
    vram[(24 * columns80 + 4) * 2 + 1] = 0x4F;               // the cell at the cursor
    platform::dos_print("\n$");
    EXPECT_EQ(text_row(0), padded("second"));
    EXPECT_EQ(text_row(23), padded("last"));
    EXPECT_EQ(text_row(24), padded(""));
    // The whole new row takes the one attribute planted at the cursor, not just the cell below it.
    for (int column = 0; column < columns80; ++column)
        ASSERT_EQ(vram[(24 * columns80 + column) * 2 + 1], 0x4F) << column;
    EXPECT_EQ(bios_cursor().row, 24);
    EXPECT_EQ(bios_cursor().column, 4);
    // Writing past the last column of the bottom row scrolls too.
    platform::dos_print(std::string(76, '=') + "$");
    EXPECT_EQ(text_row(0), padded(""));  // was row 1
    // The line feed kept column 4, so the 76 characters fill columns 4 to 79. The last one scrolls
    // at once, without waiting for another character, which is why they are already on row 23.
    EXPECT_EQ(text_row(23), padded("    " + std::string(76, '=')));
    EXPECT_EQ(bios_cursor().row, 24);
    EXPECT_EQ(bios_cursor().column, 0);
}

// The pixel value at x of screen line `line` in a banked graphics mode.
int pixel(std::span<const uint8_t> memory, int bits, int banks, int line_bytes, int x, int line) {
    const size_t start = size_t(line % banks) * 0x2000 + size_t(line / banks) * size_t(line_bytes);
    const int per_byte = 8 / bits;
    const uint8_t byte = memory[start + size_t(x / per_byte)];
    // The leftmost pixel is in the highest bits: at 2 bits per pixel, x = 5 is the second pixel of
    // byte 1, so the shift is 4.
    const int shift = 8 - bits * (x % per_byte + 1);
    return (byte >> shift) & ((1 << bits) - 1);
}

struct GraphicsCase {
    const char* what;
    pc::Kind kind;
    uint8_t bios_mode;
    uint16_t segment;
    int bits, banks, line_bytes;
    int colour;  // what colour 7 becomes in the mode
};
// The expected colour is 7 cut to the bits of a pixel: 7 & 3 = 3, 7 & 1 = 1, and 7 whole in 4
// bits.
constexpr GraphicsCase graphics_cases[] = {
    {"320 x 200, 4 colours", pc::Kind::pc, 4, 0xB800, 2, 2, 80, 3},
    {"640 x 200, 2 colours", pc::Kind::pc, 6, 0xB800, 1, 2, 80, 1},
    {"the jr's 320 x 200, 16 colours", pc::Kind::jr, 9, 0x1800, 4, 4, 160, 7},
};

// Whether the cell at column, row shows glyph `code` exactly.
::testing::AssertionResult shows_glyph(const GraphicsCase& c, uint8_t code, int column, int row) {
    const auto memory = platform::video_memory(c.segment);
    for (int i = 0; i < 8; ++i) {
        for (int x = 0; x < 8; ++x) {
            const bool set = pc::font8x8[size_t(code) * 8 + size_t(i)] & (0x80 >> x);
            const int got =
                pixel(memory, c.bits, c.banks, c.line_bytes, column * 8 + x, row * 8 + i);
            // Unset font bits must read as 0, so pixels left over from an earlier character fail
            // the match too.
            if (got != (set ? c.colour : 0))
                return ::testing::AssertionFailure()
                       << "pixel " << x << " of glyph line " << i << " is " << got;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(Teletype, GraphicsModesDrawTheGlyphInColourSevenAsTheModeKeepsIt) {
    for (const GraphicsCase& c : graphics_cases) {
        SCOPED_TRACE(c.what);
        TestMachine t(c.kind);
        platform::bios_set_mode(c.bios_mode);
        platform::dos_print("\r\nAB\r\nC$");
        EXPECT_TRUE(shows_glyph(c, 'A', 0, 1));
        EXPECT_TRUE(shows_glyph(c, 'B', 1, 1));
        EXPECT_TRUE(shows_glyph(c, 'C', 0, 2));
        EXPECT_TRUE(shows_glyph(c, ' ', 0, 0));
        EXPECT_EQ(bios_cursor().column, 1);
        EXPECT_EQ(bios_cursor().row, 2);
    }
}

TEST(Teletype, GraphicsModesScrollByACharacterRowAndClearTheBottomOne) {
    for (const GraphicsCase& c : graphics_cases) {
        SCOPED_TRACE(c.what);
        TestMachine t(c.kind);
        platform::bios_set_mode(c.bios_mode);
        // The line feed keeps column 1, so Y lands at column 1 of row 1. The 23 line feeds reach
        // row 24, Z is drawn there, and only the last line feed scrolls.
        platform::dos_print("X\nY" + std::string(23, '\n') + "\rZ\n$");
        EXPECT_TRUE(shows_glyph(c, 'Y', 1, 0));  // was on row 1
        EXPECT_TRUE(shows_glyph(c, ' ', 0, 0));  // X went off the top
        EXPECT_TRUE(shows_glyph(c, 'Z', 0, 23));
        EXPECT_TRUE(shows_glyph(c, ' ', 0, 24));
    }
}

TEST(Teletype, TheBellSoundsTheBeepToneForHalfASecond) {
    TestMachine t;
    const size_t before = t.machine().speaker().size();
    const uint64_t start = t.machine().now();
    platform::dos_print("\a$");
    const auto& speaker = t.machine().speaker();
    // The last two events are taken as the bell's on and off; without two new ones the indexing
    // below would pick up earlier events.
    ASSERT_GE(speaker.size(), before + 2);
    const pc::SpeakerEvent& on = speaker[speaker.size() - 2];
    const pc::SpeakerEvent& off = speaker.back();
    // Bit 0 opens timer 2's gate and bit 1 lets its output through to the speaker; a tone needs
    // both.
    EXPECT_EQ(on.port61 & 3, 3);
    EXPECT_EQ(on.divisor, 0x0533);
    EXPECT_EQ(on.timer2_mode, 3);
    EXPECT_EQ(off.port61 & 3, 0);
    EXPECT_NEAR(pc::seconds(off.time - on.time), 0.5, 0.01);
    EXPECT_GE(on.time, start);
}

}  // namespace

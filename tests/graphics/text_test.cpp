// SPDX-License-Identifier: MIT
// Text output: the write entry, the cursor's wrapping, the character
// renderers of every mode, the cursor display, row clearing and printing.
#include "graphics/text.h"

#include <gtest/gtest.h>

#include <string>

#include "graphics/pixels.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using graphics::gs;
using namespace graphics_test;
using tinsel_test::TestMachine;

// The span points into the caller's text without copying it, so that text must outlive the span.
std::span<const uint8_t> bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The BIOS keeps its 8 by 8 font at F000:FA6E, eight bytes a character, top row first: 'A' (65)
// starts at 0xFA6E + 520 = 0xFC76. The table covers codes 0 to 127, so callers must stay within
// that range.
uint8_t rom_glyph_row(uint8_t c, unsigned row) {
    return platform::peek(0xF000, uint16_t(0xFA6E + c * 8 + row));
}

// Pixels of the cell at (row, column) that differ from the ROM's glyph
// drawn in foreground on background.
unsigned glyph_errors(unsigned mode, uint8_t c, unsigned row, unsigned column, uint8_t foreground,
                      uint8_t background) {
    unsigned wrong = 0;
    for (unsigned i = 0; i < 8; ++i) {
        const uint8_t bits = rom_glyph_row(c, i);
        for (unsigned j = 0; j < 8; ++j) {
            // Bit 7 is the leftmost pixel, so j = 0 tests 0x80. In mode 5 with foreground 0, set
            // bits must read 0 and clear bits 1, an inverted glyph.
            const bool on = (bits >> (7 - j)) & 1;
            // Mode 5 has no background colour: 0 bits are the complement.
            const uint8_t want =
                mode == 5 ? uint8_t(on == (foreground != 0)) : (on ? foreground : background);
            // Text rows count down while y counts up, hence the subtraction: in a 200-line mode,
            // row 24 with i = 7 gives 199 - 192 - 7 = 0, the bottom line.
            wrong += pixel_at(mode, 8 * column + j, gs.clip_max_y - 8 * row - i) != want;
        }
    }
    return wrong;
}

TEST(WriteEntry, GoesToDosUntilTheFirstModeAndForOtherHandles) {
    TestMachine machine;
    EXPECT_EQ(graphics::print_string("before"), 6);
    EXPECT_EQ(machine.console(), "before");
    graphics::set_mode(1);
    EXPECT_EQ(graphics::print_string("on screen"), 9);
    // The console still holds just the first text, so once a mode is set the same call goes to the
    // screen instead.
    EXPECT_EQ(machine.console(), "before");
    EXPECT_EQ(graphics::screen_buffer()[0], 'o');
    fill_pattern();
    auto screen = screen_copy();
    // Handle 2 goes to DOS even though a mode is set. The screen is copied beforehand because the
    // DOS output also changes it.
    EXPECT_EQ(graphics::screen_write(2, bytes("to dos")), 6);
    EXPECT_EQ(machine.console(), "beforeto dos");
    // DOS draws it through the BIOS at the BIOS cursor, which the package's
    // writes never moved: characters only, over the cells' attributes.
    for (size_t i = 0; i < 6; ++i) screen[2 * i] = uint8_t("to dos"[i]);
    EXPECT_EQ(screen_copy(), screen);
}

TEST(WriteEntry, ControlBytesAreDrawnExceptLineFeedAndBackspace) {
    TestMachine machine;
    graphics::set_mode(0);
    gs.text_foreground = 14;
    gs.text_background = 1;
    // The count returned is of bytes taken, so the backspace is included though it draws nothing.
    EXPECT_EQ(graphics::screen_write(1, bytes("a\rb\a\x08")), 5);
    const auto screen = graphics::screen_buffer();
    // Character and attribute alternate. The attribute is background 1 in the high nibble and
    // foreground 14 in the low one, 0x1E. Carriage return and bell fill cells like letters do.
    const uint8_t want[] = {'a', 0x1E, 0x0D, 0x1E, 'b', 0x1E, 0x07, 0x1E};
    EXPECT_TRUE(std::equal(std::begin(want), std::end(want), screen.begin()));
    EXPECT_EQ(gs.cursor_column, 3);  // the backspace moved back onto the 0x07
    EXPECT_EQ(gs.cursor_row, 0);
}

// The cursor after text written from a starting place: there is no scrolling.
TEST(Cursor, WrapsWithoutScrolling) {
    struct Case {
        uint16_t mode;
        uint8_t row, column;
        std::string text;
        uint8_t want_row, want_column;
    };
    // In the long case 24 rows of 80 use up 1920 characters, and the other 83 go on row 24: 80
    // fill it, the cursor returns to its column 0, and three more leave it at column 3. A line
    // feed also returns to column 0, and a backspace in column 0 goes to the last column of the
    // row above, except on row 0, where it stays on that row.
    const Case cases[] = {
        {0, 24, 5, "\n", 0, 0},    // a line feed on the last row goes to row 0
        {0, 3, 39, "x", 4, 0},     // past the last column: the next row
        {0, 24, 39, "xy", 24, 1},  // ... but on the last row: column 0 of it
        {1, 24, 78, "abc", 24, 1}, {0, 0, 0, "\x08", 0, 39},  // backspace at the start of row 0
        {0, 5, 0, "\x08", 4, 39},  {0, 5, 7, "\x08\x08", 5, 5},
        {4, 24, 39, "\n", 0, 0},   {2, 11, 9, "z", 11, 0},
        {3, 2, 19, "\n\n", 4, 0},  {5, 0, 0, std::string(80 * 25 + 3, 'q'), 24, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " from " + std::to_string(c.row) + "," +
                     std::to_string(c.column));
        TestMachine machine(kind_for(c.mode));
        graphics::set_mode(c.mode);
        graphics::set_no_retrace_wait(1);
        // The start is set after set_mode and before printing, so the final position depends on
        // the text alone.
        graphics::set_cursor(c.row, c.column);
        graphics::print_string(c.text);
        EXPECT_EQ(gs.cursor_row, c.want_row);
        EXPECT_EQ(gs.cursor_column, c.want_column);
    }
}

TEST(Cursor, BackspaceErasesNothing) {
    TestMachine machine;
    graphics::set_mode(0);
    graphics::print_string("ab");
    const auto screen = screen_copy();
    // One backspace more than there are letters: the column goes 2, 1, 0 and then wraps to 39, and
    // the screen must not change at any of these steps.
    graphics::print_string("\x08\x08\x08");
    EXPECT_EQ(screen_copy(), screen);
    EXPECT_EQ(gs.cursor_column, 39);
}

TEST(Cursor, SetCursorTakesLowBytesAndWrapsToZero) {
    struct Case {
        uint16_t row, column;
        uint8_t want_row, want_column;
    };
    // The low byte is taken first and the range checked after: 0x105 becomes 5, while 0xFFFF
    // becomes 255, is past row 24 and turns into 0. A value out of range is not clamped to the
    // last row or column, and the other coordinate keeps its value.
    const Case cases[] = {{24, 39, 24, 39},
                          {25, 39, 0, 39},
                          {24, 40, 24, 0},
                          {0x105, 0x207, 5, 7},
                          {0xFFFF, 3, 0, 3}};
    TestMachine machine;
    graphics::set_mode(0);
    for (const Case& c : cases) {
        graphics::set_cursor(c.row, c.column);
        EXPECT_EQ(gs.cursor_row, c.want_row);
        EXPECT_EQ(gs.cursor_column, c.want_column);
    }
}

TEST(DrawChar, TextModesWriteTheCell) {
    for (uint16_t mode : {0, 1}) {
        TestMachine machine;
        graphics::set_mode(mode);
        gs.text_foreground = 0x0B;
        // 0x1C << 4 is 0x1C0, of which 8 bits keep 0xC0. With foreground 0x0B the attribute is
        // 0xCB.
        gs.text_background = 0x1C;  // shifted within 8 bits
        graphics::set_cursor(7, 30);
        graphics::put_char(0xDB);
        const unsigned columns = mode == 0 ? 40 : 80;
        const auto screen = graphics::screen_buffer();
        // Two bytes a cell: row 7, column 30 is at (280 + 30) * 2 = 620 with 40 columns and at
        // 1180 with 80.
        EXPECT_EQ(screen[(7 * columns + 30) * 2], 0xDB);
        EXPECT_EQ(screen[(7 * columns + 30) * 2 + 1], 0xCB);
        EXPECT_EQ(gs.cursor_column, 31);
    }
}

TEST(DrawChar, EightyColumnsWaitForHorizontalRetrace) {
    for (uint16_t mode : {0, 1}) {
        TestMachine machine;
        graphics::set_mode(mode);
        const size_t from = machine.ports().size();
        graphics::put_char('x');
        const auto& all = machine.ports();
        if (mode == 0) {
            // With 40 columns put_char must not touch a port at all.
            EXPECT_EQ(all.size(), from);
            continue;
        }
        // Two new entries are needed for the look at the last two below; ASSERT stops the test
        // here instead of reading entries from before the call.
        ASSERT_GT(all.size(), from + 1);
        EXPECT_EQ(all.back().port, 0x3DA);
        // Bit 0 is clear in the last read but one and set in the last, so the wait ends on the
        // change from 0 to 1. Finding the bit already set would not be enough, as the retrace
        // could be nearly over.
        EXPECT_TRUE(all.back().value & 0x01);
        EXPECT_FALSE(all[all.size() - 2].value & 0x01);
        EXPECT_TRUE(platform::interrupts_enabled());
    }
}

TEST(PutChar, EnablesInterruptsAfterwards) {
    TestMachine machine;
    graphics::set_mode(4);
    // Interrupts are turned off first, so the check can pass only if put_char turns them on
    // itself. A caller cannot keep them off across the call.
    platform::cli();
    graphics::put_char('A');
    EXPECT_TRUE(platform::interrupts_enabled());
}

// Each glyph pixel of a character, read back from the screen, against the
// ROM's glyph: foreground where its bit is 1, background where it is 0.
TEST(DrawChar, PixelModesDrawTheRomGlyph) {
    struct Case {
        uint16_t mode;
        uint8_t c, foreground, background, row, column;
    };
    // 0x7F is the last code in the ROM table. The corners of the grid are included, and mode 5 is
    // tried with foreground 0 as well as 1.
    const Case cases[] = {
        {4, 'A', 3, 0, 0, 0},   {4, 'g', 1, 2, 24, 39}, {4, 0x7F, 2, 3, 12, 5},
        {5, 'W', 1, 0, 3, 79},  {5, 'W', 0, 1, 3, 4},   {6, '&', 12, 5, 24, 0},
        {6, 'q', 15, 9, 0, 39}, {2, 'K', 14, 1, 11, 9}, {3, '$', 5, 10, 0, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " char " + std::to_string(c.c));
        TestMachine machine(kind_for(c.mode));
        graphics::set_mode(c.mode);
        // Over a blank screen, background pixels that were never written could pass as colour 0;
        // the pattern makes them show.
        fill_pattern();
        gs.text_foreground = c.foreground;
        gs.text_background = c.background;
        graphics::set_cursor(c.row, c.column);
        graphics::put_char(c.c);
        EXPECT_EQ(glyph_errors(c.mode, c.c, c.row, c.column, c.foreground, c.background), 0u);
    }
}

TEST(DrawChar, ModeFourWritesTheTwoBytesOfEachGlyphRow) {
    TestMachine machine;
    graphics::set_mode(4);
    fill_pattern();
    auto expected = screen_copy();
    gs.text_foreground = 3;
    gs.text_background = 0;
    graphics::put_char('M');
    for (unsigned i = 0; i < 8; ++i) {
        uint16_t word = 0;
        // Each glyph bit becomes two equal bits, since foreground 3 is binary 11 and background 0
        // is 00. A row of 0xC6 gives 0xF03C.
        for (int b = 7; b >= 0; --b)
            word = uint16_t(word << 2 | ((rom_glyph_row('M', i) >> b) & 1) * 3);
        expected[line_start(4, 199 - i)] = uint8_t(word >> 8);
        expected[line_start(4, 199 - i) + 1] = uint8_t(word);
    }
    EXPECT_EQ(screen_copy(), expected);
}

TEST(DrawChar, CodesWithoutAGlyphAreSkippedButAdvance) {
    TestMachine machine;
    graphics::set_mode(4);
    const auto before = screen_copy();
    // Neither code changes a pixel, yet each moves the cursor one column, so text after them keeps
    // its place.
    graphics::print_string("\x80\xFF");
    EXPECT_EQ(screen_copy(), before);
    EXPECT_EQ(gs.cursor_column, 2);
    graphics::put_char('i');
    // The glyph must be at column 2, in foreground 1 on background 0, the colours in force after
    // set_mode since the test sets none.
    EXPECT_EQ(glyph_errors(4, 'i', 0, 2, 1, 0), 0u);
}

TEST(DrawChar, ExclusiveOrCombines) {
    for (uint16_t mode : {2, 4, 5, 6}) {
        TestMachine machine(kind_for(mode));
        graphics::set_mode(mode);
        fill_pattern();
        const auto before = screen_copy();
        gs.xor_mode = 1;
        gs.text_foreground = 1;
        graphics::put_char('Z');
        // Without this check a put_char that drew nothing would pass the comparison at the end.
        EXPECT_NE(screen_copy(), before);
        // put_char moved the cursor on, so it is put back: the second drawing cancels the first
        // only in the same cell.
        graphics::set_cursor(0, 0);
        graphics::put_char('Z');
        EXPECT_EQ(screen_copy(), before);
    }
}

TEST(ToggleCursor, TextModesUseTheCrtRegisters) {
    struct Case {
        uint16_t mode;
        uint8_t row, column;
        uint16_t cell;
    };
    // The location counts cells, not bytes: row 12, column 33 is 12 * 40 + 33 = 513 in mode 0 and
    // 12 * 80 + 33 = 993 in mode 1.
    const Case cases[] = {{0, 12, 33, 513}, {1, 12, 33, 993}, {0, 0, 0, 0}, {1, 24, 79, 1999}};
    for (const Case& c : cases) {
        TestMachine machine;
        graphics::set_mode(c.mode);
        fill_pattern();
        const auto screen = screen_copy();
        graphics::set_cursor(c.row, c.column);
        graphics::toggle_cursor();
        EXPECT_EQ(machine.machine().cursor_location(), c.cell);
        graphics::toggle_cursor();
        // Hiding the cursor sets its location to 0xFFFF, far beyond the last cell, 1999. The
        // screen bytes stay as they were throughout.
        EXPECT_EQ(machine.machine().cursor_location(), 0xFFFF);
        EXPECT_EQ(screen_copy(), screen);
        EXPECT_EQ(gs.cursor_column, c.column);
    }
}

TEST(ToggleCursor, PixelModesRestoreTheScreenOverText) {
    for (uint16_t mode : {2, 3, 4, 5, 6}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        TestMachine machine(kind_for(mode));
        graphics::set_mode(mode);
        graphics::set_no_retrace_wait(1);
        fill_pattern();
        gs.text_foreground = gs.max_colour;
        graphics::print_string("Hi");
        // This puts the cursor on the "i", so the toggles have to draw over a glyph and bring it
        // back.
        graphics::set_cursor(0, 1);
        const auto screen = screen_copy();
        graphics::toggle_cursor();
        EXPECT_NE(screen_copy(), screen);
        // The mode of drawing must be back at 0 between the two toggles, or text written while the
        // cursor shows would be combined with the screen.
        EXPECT_EQ(gs.xor_mode, 0);
        graphics::toggle_cursor();
        EXPECT_EQ(screen_copy(), screen);
        EXPECT_EQ(gs.cursor_column, 1);
    }
}

TEST(ClearTextRow, FillsTheRowsPixelRowsAcrossTheScreen) {
    struct Case {
        uint16_t mode;
        uint16_t row;
        uint8_t background, foreground;
        uint8_t even, odd;  // the bytes written, in pairs
    };
    // The pair depends on the mode: a space and the attribute in modes 0 and 1, 0xDE and the
    // background in both nibbles in modes 2 and 3, and the background repeated through the byte in
    // the others. In mode 4, colour 2 is binary 10 four times, 0xAA.
    const Case cases[] = {
        {0, 3, 2, 14, 0x20, 0x2E},    {1, 24, 1, 15, 0x20, 0x1F}, {2, 11, 5, 1, 0xDE, 0x55},
        {3, 0, 6, 1, 0xDE, 0x66},     {4, 24, 1, 1, 0x55, 0x55},  {4, 0, 3, 1, 0xFF, 0xFF},
        {5, 10, 1, 1, 0xFF, 0xFF},    {5, 10, 0, 1, 0x00, 0x00},  {6, 7, 9, 1, 0x99, 0x99},
        {4, 0x118, 2, 1, 0xAA, 0xAA},  // only the low byte counts: row 24
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " row " + std::to_string(c.row));
        TestMachine machine(kind_for(c.mode));
        graphics::set_mode(c.mode);
        fill_pattern();
        auto expected = screen_copy();
        gs.text_background = c.background;
        gs.text_foreground = c.foreground;
        // A position unrelated to the clearing, checked at the end to show that clear_text_row
        // leaves the cursor alone.
        graphics::set_cursor(3, 4);
        graphics::clear_text_row(c.row);
        // The expected row is cut to its low byte as well: 0x118 becomes 0x18, row 24.
        const unsigned r = c.row & 0xFF;
        const unsigned row_bytes = graphics::mode_table[c.mode].row_bytes;
        if (c.mode <= 1) {
            for (unsigned i = 0; i < row_bytes; ++i)
                expected[r * row_bytes + i] = i % 2 ? c.odd : c.even;
        } else {
            for (unsigned i = 0; i < 8; ++i) {
                // A text row covers eight pixel rows going down from its top: in mode 4, row 24
                // takes y 7 to 0.
                const unsigned y = gs.clip_max_y - 8 * r - i;
                // Modes 2 and 3 keep their lines one after another, so a line number times the row
                // length is enough; the banked modes need line_start.
                const uint32_t start =
                    c.mode <= 3 ? line_of(c.mode, y) * row_bytes : line_start(c.mode, y);
                for (unsigned b = 0; b < row_bytes; ++b)
                    expected[start + b] = b % 2 ? c.odd : c.even;
            }
        }
        EXPECT_EQ(screen_copy(), expected);
        EXPECT_EQ(gs.cursor_row, 3);
        EXPECT_EQ(gs.cursor_column, 4);
    }
}

TEST(ClearTextRow, RowsPastTheGridClearNothing) {
    for (uint16_t mode : {0, 2, 4}) {
        TestMachine machine(kind_for(mode));
        graphics::set_mode(mode);
        fill_pattern();
        const auto screen = screen_copy();
        graphics::clear_text_row(mode == 2 ? 13 : 200);
        EXPECT_EQ(screen_copy(), screen);
    }
}

TEST(PrintCentred, CentresOnTheRow) {
    struct Case {
        uint16_t mode;
        uint16_t row;
        std::string text;
        uint8_t column;
    };
    // The column is half of what the text leaves free, rounded down: 14 letters in 40 columns give
    // 26 / 2 = 13, and 5 give 35 / 2 = 17. Text as wide as the row or wider starts at column 0,
    // and empty text just puts the cursor in the middle.
    const Case cases[] = {
        {0, 24, "Type a letter.", 13},
        {0, 2, std::string(45, 'x'), 0},
        {0, 2, std::string(40, 'x'), 0},
        {0, 2, std::string(39, 'x'), 0},
        {0, 2, "", 20},
        {1, 5, "Do you want music (Y/N)? ", 27},
        {4, 10, "Merry", 17},
        {5, 0, "ab", 39},
        {2, 3, "abcd", 3},
        {6, 7, "xyz", 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TestMachine machine(kind_for(c.mode));
        graphics::set_mode(c.mode);
        graphics::set_no_retrace_wait(1);
        graphics::print_centred(c.row, c.text);
        // Where the cursor ends tells where the text began.
        const unsigned columns = gs.last_column + 1u;
        // Full rows carry over to the next: 45 letters from column 0 end at row 3, column 5, and
        // 40 end at row 3, column 0. This holds because no case runs past the last row, where the
        // cursor would stay.
        const unsigned end = c.column + c.text.size();
        EXPECT_EQ(gs.cursor_row, c.row + end / columns);
        EXPECT_EQ(gs.cursor_column, end % columns);
        // In mode 0 the first letter can be read straight from its cell, which checks the start
        // itself; empty text has no letter to look for.
        if (c.mode == 0 && !c.text.empty()) {
            EXPECT_EQ(graphics::screen_buffer()[(c.row * columns + c.column) * 2],
                      uint8_t(c.text[0]));
        }
    }
}

TEST(PutLine, WritesTheTextAndALineFeed) {
    TestMachine machine;
    // The result is 0 both on the console and on the screen, unlike print_string, which returns a
    // count.
    EXPECT_EQ(graphics::put_line("dos"), 0);
    EXPECT_EQ(machine.console(), "dos\n");
    graphics::set_mode(0);
    graphics::set_cursor(4, 9);
    EXPECT_EQ(graphics::put_line("screen"), 0);
    // The line feed ends the row: the cursor goes from row 4 to column 0 of row 5, not to the
    // column where the text began.
    EXPECT_EQ(gs.cursor_row, 5);
    EXPECT_EQ(gs.cursor_column, 0);
    EXPECT_EQ(graphics::screen_buffer()[(4 * 40 + 9) * 2], 's');
}

}  // namespace

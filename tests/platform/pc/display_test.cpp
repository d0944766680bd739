// SPDX-License-Identifier: MIT
#include "platform/pc/display.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/font8x8.h"

namespace {

// A display fixture: registers as the BIOS leaves them after a mode set, and
// a video memory the test fills byte by byte.
struct Screen {
    pc::DisplayState state;
    std::vector<uint8_t> vram;

    explicit Screen(uint8_t bios_mode, size_t vram_size = 0x4000) : vram(vram_size, 0) {
        state.bios_mode = bios_mode;
        state.crtc[6] = 25;
        state.crtc[9] = 7;
    }
    Screen& poke(size_t offset, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) vram.at(offset++) = b;
        return *this;
    }
    pc::Image render(uint16_t cursor = 0xFFFF, uint64_t now_ticks = 0) {
        state.vram = vram;
        return pc::render_display(state, cursor, now_ticks);
    }
};

uint32_t pixel(const pc::Image& image, int x, int y) {
    const uint8_t* p = &image.rgb.at((size_t(y) * size_t(image.width) + size_t(x)) * 3);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

constexpr uint32_t rgbi(int colour) {
    return pc::rgbi_colours[colour];
}

// An instant in the blink phase where the cursor and blinking characters are off.
constexpr uint64_t blink_off_ticks = 16 * pc::master_per_frame;

TEST(Display, NativeSizeByMode) {
    const std::pair<uint8_t, int> cases[] = {{0, 320}, {1, 320}, {2, 640}, {3, 640}, {4, 320},
                                             {5, 320}, {6, 640}, {9, 320}, {7, 320}};
    for (auto [mode, width] : cases) {
        Screen screen(mode, 0x8000);
        pc::Image image = screen.render();
        EXPECT_EQ(image.width, width) << "BIOS mode " << int(mode);
        EXPECT_EQ(image.height, 200) << "BIOS mode " << int(mode);
        EXPECT_EQ(image.rgb.size(), size_t(width) * 200 * 3);
    }
}

// The four-colour mode's colour sets, chosen by colour select and mode control.
TEST(Display, FourColourSets) {
    struct Case {
        uint8_t colour_select, mode_control;
        uint32_t expected[4];
    };
    const Case cases[] = {
        {0x00, 0x0A, {rgbi(0), rgbi(2), rgbi(4), rgbi(6)}},     // green, red, brown
        {0x21, 0x0A, {rgbi(1), rgbi(3), rgbi(5), rgbi(7)}},     // cyan, magenta, white
        {0x10, 0x0A, {rgbi(0), rgbi(10), rgbi(12), rgbi(14)}},  // intense first set
        {0x30, 0x0A, {rgbi(0), rgbi(11), rgbi(13), rgbi(15)}},
        {0x01, 0x0E, {rgbi(1), rgbi(3), rgbi(4), rgbi(7)}},     // cyan, red, white
        {0x31, 0x0E, {rgbi(1), 0x55FFFF, 0xFF5555, 0xFFFFFF}},  // what the scenes use
    };
    for (const Case& c : cases) {
        Screen screen(4);
        screen.state.colour_select = c.colour_select;
        screen.state.mode_control = c.mode_control;
        screen.poke(0, {0b00011011});
        pc::Image image = screen.render();
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(pixel(image, x, 0), c.expected[x])
                << "select " << int(c.colour_select) << " control " << int(c.mode_control)
                << " pixel value " << x;
    }
}

// Line L of the two-bank layout starts at (L & 1) * 0x2000 + (L >> 1) * 80,
// four pixels a byte, the first in the top bits.
TEST(Display, FourColourLayout) {
    Screen screen(4);
    screen.state.colour_select = 0x30;
    screen
        .poke(0x0000, {0xC0})                  // line 0, pixel 0 = 3
        .poke(0x2000, {0x00, 0x03})            // line 1, pixel 7 = 3
        .poke(0x0050, {0x10})                  // line 2, pixel 1 = 1
        .poke(0x2000 + 99 * 80 + 79, {0x02});  // line 199, pixel 319 = 2
    pc::Image image = screen.render();
    EXPECT_EQ(pixel(image, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(pixel(image, 1, 0), 0x000000u);
    EXPECT_EQ(pixel(image, 7, 1), 0xFFFFFFu);
    EXPECT_EQ(pixel(image, 6, 1), 0x000000u);
    EXPECT_EQ(pixel(image, 1, 2), 0x55FFFFu);
    EXPECT_EQ(pixel(image, 319, 199), 0xFF55FFu);
    EXPECT_EQ(pixel(image, 0, 1), 0x000000u);
}

// With palette registers (gate array, enhanced adapter) every mode's colour
// numbers go through them; the enhanced adapter keeps intensity in bit 4.
TEST(Display, PaletteRegisters) {
    Screen four(4);
    four.state.palette_regs_active = true;
    four.state.colour_select = 0x00;  // ignored when the registers are there
    four.state.palette_regs = {1, 11, 0x74, 0x17};
    four.poke(0, {0b00011011});
    pc::Image image = four.render();
    const uint32_t expected[] = {rgbi(1), rgbi(11), rgbi(12), rgbi(15)};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(pixel(image, x, 0), expected[x]) << x;

    Screen two(6);
    two.state.palette_regs_active = true;
    two.state.palette_regs = {0, 2};
    two.poke(0, {0x80});
    image = two.render();
    EXPECT_EQ(pixel(image, 0, 0), rgbi(2));
    EXPECT_EQ(pixel(image, 1, 0), rgbi(0));

    Screen text(1);
    text.state.palette_regs_active = true;
    text.state.palette_regs = {0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 14};
    text.poke(0, {0xDB, 0x0F}).poke(2, {0x20, 0x10});
    image = text.render();
    EXPECT_EQ(pixel(image, 0, 0), rgbi(14));
    EXPECT_EQ(pixel(image, 8, 0), rgbi(4));
}

TEST(Display, TwoColourMode) {
    Screen screen(6);
    screen.state.colour_select = 0x07;
    screen.poke(0, {0x81}).poke(0x2000 + 79, {0x01});
    pc::Image image = screen.render();
    EXPECT_EQ(pixel(image, 0, 0), rgbi(7));
    EXPECT_EQ(pixel(image, 1, 0), 0u);
    EXPECT_EQ(pixel(image, 7, 0), rgbi(7));
    EXPECT_EQ(pixel(image, 639, 1), rgbi(7));
    EXPECT_EQ(pixel(image, 638, 1), 0u);
}

// Line L of the 32 KB page at (L & 3) * 0x2000 + (L >> 2) * 160, two pixels a
// byte, the first in the high nibble.
TEST(Display, SixteenColourLayout) {
    Screen screen(9, 0x8000);
    screen.state.palette_regs_active = true;
    for (int i = 0; i < 16; ++i) screen.state.palette_regs[i] = uint8_t(15 - i);
    screen.poke(0x0000, {0x1F})
        .poke(0x6000, {0x00, 0x20})             // line 3, pixel 2
        .poke(0x2000 + 49 * 160 + 159, {0x0E})  // line 197, pixel 319
        .poke(0x00A0, {0xC0});                  // line 4
    pc::Image image = screen.render();
    EXPECT_EQ(pixel(image, 0, 0), rgbi(14));
    EXPECT_EQ(pixel(image, 1, 0), rgbi(0));
    EXPECT_EQ(pixel(image, 2, 3), rgbi(13));
    EXPECT_EQ(pixel(image, 319, 197), rgbi(1));
    EXPECT_EQ(pixel(image, 0, 4), rgbi(3));
    EXPECT_EQ(pixel(image, 0, 1), rgbi(15));
}

// A glyph shows its 8 rows, most significant bit leftmost, foreground on
// background; 40 columns of 80-byte rows.
TEST(Display, TextGlyphs) {
    Screen screen(1);
    screen.poke(0, {'A', 0x1E}).poke(40 * 2 + 39 * 2, {'g', 0x4A});
    pc::Image image = screen.render();
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 8; ++x) {
            const bool on = pc::font8x8[size_t('A') * 8 + size_t(row)] & (0x80 >> x);
            EXPECT_EQ(pixel(image, x, row), on ? rgbi(14) : rgbi(1)) << x << "," << row;
            const bool g = pc::font8x8[size_t('g') * 8 + size_t(row)] & (0x80 >> x);
            EXPECT_EQ(pixel(image, 312 + x, 8 + row), g ? rgbi(10) : rgbi(4)) << x << "," << row;
        }
}

// Attribute bit 7: bright background with blink off, blinking foreground on
// a dark background with blink on; the source of the blink bit depends on
// the adapter.
TEST(Display, BlinkAttribute) {
    struct Case {
        bool palette_regs, state_blink;
        uint8_t mode_control;
        uint64_t now;
        uint32_t background, foreground;
    };
    const Case cases[] = {
        {false, true, 0x09, 0, rgbi(12), rgbi(15)},                // bit 5 clear: bright
        {false, false, 0x29, 0, rgbi(4), rgbi(15)},                // blink, shown phase
        {false, false, 0x29, blink_off_ticks, rgbi(4), rgbi(4)},   // blink, hidden phase
        {true, false, 0x29, blink_off_ticks, rgbi(12), rgbi(15)},  // the registers decide
        {true, true, 0x09, blink_off_ticks, rgbi(4), rgbi(4)},
    };
    for (const Case& c : cases) {
        Screen screen(3);
        screen.state.palette_regs_active = c.palette_regs;
        for (int i = 0; i < 16; ++i) screen.state.palette_regs[i] = uint8_t(i);
        screen.state.blink = c.state_blink;
        screen.state.mode_control = c.mode_control;
        screen.poke(0, {0xDE, 0xCF});
        pc::Image image = screen.render(0xFFFF, c.now);
        EXPECT_EQ(pixel(image, 0, 0), c.background)
            << "case mode control " << int(c.mode_control) << " at " << c.now;
        EXPECT_EQ(pixel(image, 7, 0), c.foreground)
            << "case mode control " << int(c.mode_control) << " at " << c.now;
    }
}

// The 100-row block modes: R9 = 1 and R6 = 100 make 8 x 2 cells, each the
// top two scanlines of its glyph; the right-half block gives two pixels.
TEST(Display, BlockRows) {
    Screen screen(3);
    screen.state.crtc[6] = 100;
    screen.state.crtc[9] = 1;
    screen.poke(0, {0xDE, 0x1C}).poke(160 + 2, {0xDE, 0xE2}).poke(99 * 160 + 79 * 2, {0xDE, 0x40});
    pc::Image image = screen.render();
    for (int line = 0; line < 2; ++line) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(pixel(image, x, line), rgbi(1));
        for (int x = 4; x < 8; ++x) EXPECT_EQ(pixel(image, x, line), rgbi(12));
    }
    EXPECT_EQ(pixel(image, 8, 2), rgbi(14));  // row 1 starts at line 2
    EXPECT_EQ(pixel(image, 15, 3), rgbi(2));
    EXPECT_EQ(pixel(image, 632, 198), rgbi(4));
    EXPECT_EQ(pixel(image, 639, 199), rgbi(0));
}

// Fewer rows than fill 200 lines leave the rest black; rows past R6 are not shown.
TEST(Display, RowsShownFollowTheController) {
    Screen screen(1);
    screen.state.crtc[6] = 2;
    screen.poke(0, {0xDB, 0x07}).poke(2 * 80, {0xDB, 0x07}).poke(3 * 80, {0x20, 0x70});
    pc::Image image = screen.render();
    EXPECT_EQ(pixel(image, 0, 0), rgbi(7));
    EXPECT_EQ(pixel(image, 0, 16), 0u);
    EXPECT_EQ(pixel(image, 0, 24), 0u);
}

// The cursor: an underline on scanlines 6 and 7 of the cell at the CRT
// controller's location, in the cell's foreground colour, blinking.
TEST(Display, Cursor) {
    struct Case {
        uint16_t location;
        uint64_t now;
        int cell_x, cell_y;  // where the underline is, or -1
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {41, 0, 8, 8},
        {41, blink_off_ticks / 2, -1, -1},  // cursor off half of its period
        {999, 0, 312, 192},
        {1000, 0, -1, -1},  // past the last cell
        {0xFFFF, 0, -1, -1},
    };
    for (const Case& c : cases) {
        Screen screen(1);
        for (size_t cell = 0; cell < 1000; ++cell) screen.poke(cell * 2, {0x20, 0x1E});
        pc::Image image = screen.render(c.location, c.now);
        int underlined = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (pixel(image, x, y) == rgbi(14)) {
                    ++underlined;
                    EXPECT_EQ(x / 8 * 8, c.cell_x) << "location " << c.location;
                    EXPECT_EQ(y / 8 * 8, c.cell_y) << "location " << c.location;
                    EXPECT_GE(y % 8, 6);
                }
        EXPECT_EQ(underlined, c.cell_x < 0 ? 0 : 16) << "location " << c.location;
    }
}

// Memory the span does not cover reads as zero rather than past its end.
TEST(Display, ShortVideoMemoryReadsAsZero) {
    Screen screen(4, 16);
    screen.state.colour_select = 0x21;
    screen.poke(0, {0xFF});
    pc::Image image = screen.render();
    EXPECT_EQ(pixel(image, 0, 0), rgbi(7));
    EXPECT_EQ(pixel(image, 0, 199), rgbi(1));
}

// A front end renders every frame into the same image: what an earlier
// picture left there, of another mode or size, shows nowhere in the next.
TEST(Display, RenderingIntoAKeptImageLeavesNothingOfTheLastPicture) {
    struct Case {
        uint8_t mode;
        int rows;  // the controller's rows shown, for the text modes
    };
    const Case cases[] = {{1, 25}, {3, 10}, {4, 0}, {6, 0}, {9, 0}, {7, 0}};
    for (const Case& c : cases) {
        Screen screen(c.mode, 0x8000);
        screen.state.crtc[6] = uint8_t(c.rows);
        for (size_t i = 0; i < screen.vram.size(); ++i) screen.vram[i] = uint8_t(i * 7 + i / 80);
        const pc::Image fresh = screen.render();
        pc::Image kept;
        for (const uint8_t earlier : {uint8_t(3), uint8_t(4)}) {
            Screen before(earlier, 0x8000);
            for (uint8_t& b : before.vram) b = 0xFF;
            kept = before.render();
            pc::render_display(screen.state, 0xFFFF, 0, kept);
            EXPECT_EQ(kept.width, fresh.width) << "mode " << int(c.mode);
            EXPECT_TRUE(kept.rgb == fresh.rgb)
                << "mode " << int(c.mode) << " after mode " << int(earlier);
        }
    }
}

}  // namespace

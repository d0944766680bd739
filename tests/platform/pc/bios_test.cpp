// SPDX-License-Identifier: MIT
// The BIOS and memory: what each machine kind shows the program, the mode
// set (registers, data-area copies, clearing) and the palette services.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/pc/font8x8.h"
#include "platform/pc/machine.h"
#include "platform/platform.h"
#include "tests/support/test_machine.h"

namespace {

using tinsel_test::TestMachine;

// Builds a TestMachine, drives it through the platform:: calls, which name no machine, and reads
// the outcome back both as the program would, by peek and video_memory, and as the display sees
// it, by display(). A machine must therefore exist before any of those calls. The loops build a
// new one for each case, so registers and memory changed by one case cannot carry over into the
// next.
TEST(Memory, WhatEachKindShows) {
    struct Case {
        pc::Kind kind;
        pc::Adapter adapter;
        uint8_t model;
        bool enhanced;
    };
    const Case cases[] = {
        {pc::Kind::pc, pc::Adapter::cga, 0xFF, false},
        {pc::Kind::jr, pc::Adapter::cga, 0xFD, false},
        {pc::Kind::at, pc::Adapter::cga, 0xFC, false},
        {pc::Kind::pc, pc::Adapter::enhanced, 0xFF, true},
        {pc::Kind::at, pc::Adapter::enhanced, 0xFC, true},
    };
    for (const Case& c : cases) {
        TestMachine t(c.kind, c.adapter);
        SCOPED_TRACE(int(c.model));
        EXPECT_EQ(platform::peek(0xF000, 0xFFFE), c.model);
        EXPECT_EQ(platform::peek_word(0x40, 0xA8) != 0, c.enhanced);
        const bool signature = platform::peek(0xC000, 0x1E) == pc::enhanced_signature[0] &&
                               platform::peek(0xC000, 0x1F) == pc::enhanced_signature[1] &&
                               platform::peek(0xC000, 0x20) == pc::enhanced_signature[2];
        EXPECT_EQ(signature, c.enhanced);
        EXPECT_EQ(t.machine().display().palette_regs_active, c.enhanced || c.kind == pc::Kind::jr);
        EXPECT_EQ(platform::video_memory(0x1800).size(), c.kind == pc::Kind::jr ? 0x8000u : 0u);
        EXPECT_EQ(platform::video_memory(0xB800).size(), 0x4000u);
        EXPECT_TRUE(platform::video_memory(0xA000).empty());
    }
}

TEST(Memory, CharacterSetInRomAndTheDataAreaIsWritable) {
    TestMachine t;
    for (uint16_t i = 0; i < 1024; ++i) {
        // 128 characters of 8 rows each make the 1,024 bytes compared here.
        ASSERT_EQ(platform::peek(0xF000, uint16_t(0xFA6E + i)), pc::font8x8[i]) << i;
    }
    // 'A' has pixels; the ROM holds codes 0-127 only.
    EXPECT_NE(platform::peek(0xF000, 0xFA6E + 8 * 'A' + 1), 0);
    EXPECT_EQ(platform::peek(0xF000, 0xFA6E + 1024), 0xFF);
    platform::poke(0xF000, 0xFFFE, 0x12);  // ROM ignores writes
    // Still the PC's model byte, so the write above had no effect.
    EXPECT_EQ(platform::peek(0xF000, 0xFFFE), 0xFF);
    platform::poke(0x40, 0x65, 0x12);
    EXPECT_EQ(platform::peek(0x40, 0x65), 0x12);
    // A segment counts 16 bytes: 0x40 * 16 + 0x65 and 0 * 16 + 0x465 are both address 0x465.
    EXPECT_EQ(platform::peek(0x0000, 0x0465), 0x12);  // the same byte by another segment
    platform::poke(0xB800, 0x10, 0x34);
    // The span and poke reach the same storage; neither works on a copy.
    EXPECT_EQ(platform::video_memory(0xB800)[0x10], 0x34);
}

struct ModeCase {
    uint8_t bios_mode;
    uint8_t mode_control;
    uint8_t colour_select;
    // CRTC registers 6 and 9: the rows shown, and the last scan line of a row counted from 0. Both
    // kinds of mode come to 200 lines: 25 rows of 7 + 1 for text, 100 rows of 1 + 1 for graphics.
    uint8_t rows_r6, max_scan_r9;
    bool text;
};

TEST(ModeSet, RegistersDataAreaAndClearedMemory) {
    const ModeCase cases[] = {
        {1, 0x28, 0x30, 25, 7, true},
        {3, 0x29, 0x30, 25, 7, true},
        {4, 0x2A, 0x30, 100, 1, false},
        {6, 0x1E, 0x3F, 100, 1, false},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(int(c.bios_mode));
        TestMachine t;
        auto vram = platform::video_memory(0xB800);
        // A filler that is neither a blank nor zero, so that any byte the mode set fails to clear
        // shows up below.
        std::fill(vram.begin(), vram.end(), 0x5A);
        // Port 0x3D4 picks the CRTC register and 0x3D5 writes it. Register 0x0E is the high byte
        // of the cursor's address, so the cursor starts away from 0 and the later check proves
        // that the mode set moved it back.
        platform::out(0x3D4, 0x0E);
        platform::out(0x3D5, 0x12);
        const uint64_t before = t.machine().now();
        platform::bios_set_mode(c.bios_mode);
        EXPECT_GT(t.machine().now(), before);  // the call and the clearing take time
        EXPECT_EQ(platform::peek(0x40, 0x49), c.bios_mode);
        // The data area holds copies of the two registers, which must agree with what the display
        // itself reports further down.
        EXPECT_EQ(platform::peek(0x40, 0x65), c.mode_control);
        EXPECT_EQ(platform::peek(0x40, 0x66), c.colour_select);
        const pc::DisplayState d = t.machine().display();
        EXPECT_EQ(d.bios_mode, c.bios_mode);
        EXPECT_EQ(d.mode_control, c.mode_control);
        EXPECT_EQ(d.colour_select, c.colour_select);
        EXPECT_EQ(d.crtc[6], c.rows_r6);
        EXPECT_EQ(d.crtc[9], c.max_scan_r9);
        EXPECT_EQ(t.machine().cursor_location(), 0);
        for (size_t i = 0; i < vram.size(); i += 2) {
            // Text modes clear to spaces with attribute 7, graphics modes to zero bytes. The span
            // was taken before the mode set and must still show the live memory after it.
            ASSERT_EQ(vram[i], c.text ? 0x20 : 0x00) << i;
            ASSERT_EQ(vram[i + 1], c.text ? 0x07 : 0x00) << i;
        }
    }
}

TEST(ModeSet, SixteenColourModeOnTheJrOnly) {
    {
        TestMachine t(pc::Kind::jr);
        auto page = platform::video_memory(0x1800);
        std::fill(page.begin(), page.end(), 0x77);
        platform::bios_set_mode(9);
        EXPECT_TRUE(std::all_of(page.begin(), page.end(), [](uint8_t b) { return b == 0; }));
        const pc::DisplayState d = t.machine().display();
        EXPECT_EQ(d.bios_mode, 9);
        // In this mode the display reads the 32K page at 0x1800 itself, not the 16K window at
        // 0xB800.
        EXPECT_EQ(d.vram.data(), page.data());
        EXPECT_EQ(d.vram.size(), 0x8000u);
    }
    {
        TestMachine t(pc::Kind::pc);
        platform::bios_set_mode(4);
        platform::bios_set_mode(9);  // not a mode of this machine: nothing changes
        EXPECT_EQ(t.machine().display().bios_mode, 4);
        EXPECT_EQ(platform::peek(0x40, 0x49), 4);
    }
}

TEST(Colour, BackgroundOnTheColourAdapter) {
    TestMachine t;
    platform::bios_set_mode(4);
    platform::poke(0x40, 0x66, 0x20);  // the program chose colour set 1, no intensity
    // The service starts from the byte in the data area, which the poke changed without touching
    // the register: (0x20 & 0xE0) | 0x11 = 0x31 goes to both.
    platform::bios_set_colour(0, 0x11);
    EXPECT_EQ(platform::peek(0x40, 0x66), 0x31);  // bits 0-4 from BL, bit 5 kept
    EXPECT_EQ(t.machine().display().colour_select, 0x31);
    platform::bios_set_colour(0, 0x02);
    // The low five bits are replaced, not merged: 0x31 keeps only bit 5, and with 0x02 that gives
    // 0x22.
    EXPECT_EQ(t.machine().display().colour_select, 0x22);
    // No palette registers here: the palette service does nothing.
    platform::bios_set_palette_register(1, 4);
    platform::bios_set_blink(0);
    EXPECT_EQ(t.machine().display().palette_regs, pc::DisplayState{}.palette_regs);
    // Here blink follows bit 5 of mode control. Mode 4 sets 0x2A, which has that bit, so the
    // request to turn blink off must leave it on.
    EXPECT_TRUE(t.machine().display().blink == ((t.machine().display().mode_control & 0x20) != 0));
}

TEST(Colour, PaletteRegistersOnTheJrAndTheEnhancedAdapter) {
    struct Case {
        pc::Kind kind;
        pc::Adapter adapter;
        uint8_t sent;       // what the program sends for light red
        uint8_t rgbi_seen;  // what the display shows
    };
    const Case cases[] = {
        {pc::Kind::jr, pc::Adapter::cga, 12, 12},
        {pc::Kind::pc, pc::Adapter::enhanced, 0x74, 12},  // (12 & 7) | 0x70
        {pc::Kind::at, pc::Adapter::enhanced, 0x03, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind) * 10 + int(c.adapter));
        TestMachine t(c.kind, c.adapter);
        platform::bios_set_mode(4);
        platform::bios_set_palette_register(2, c.sent);
        // The jr takes the colour number as it is. On the enhanced adapter 0x74 carries colour 4
        // in its low three bits and the intensity above them, so it reads as 4 + 8 = 12, while
        // 0x03 has no intensity and stays 3.
        EXPECT_EQ(t.machine().display().palette_regs[2], c.rgbi_seen);
        // The background call sets register 0 and the border.
        platform::bios_set_colour(0, 1);
        EXPECT_EQ(t.machine().display().palette_regs[0], 1);
        EXPECT_EQ(t.machine().display().palette_regs[16], 1);
        // Blink: on after a text mode set, off by the service.
        platform::bios_set_mode(3);
        EXPECT_TRUE(t.machine().display().blink);
        platform::bios_set_blink(0);
        EXPECT_FALSE(t.machine().display().blink);
    }
}

TEST(Colour, BackgroundCallByModeWithPaletteRegisters) {
    struct Case {
        uint8_t bios_mode;
        int changed;  // the palette entry the call sets; 16 is the border
        bool border_too;
    };
    const Case cases[] = {
        {3, 16, false},  // text: the border only
        {4, 0, true},    // four colours: the background and the border
        {6, 1, false},   // two colours: the foreground
    };
    for (auto [kind, adapter] : {std::pair{pc::Kind::jr, pc::Adapter::cga},
                                 std::pair{pc::Kind::pc, pc::Adapter::enhanced}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(int(c.bios_mode) + 100 * int(kind));
            TestMachine t(kind, adapter);
            platform::bios_set_mode(c.bios_mode);
            // Taken after the mode set, which loads a palette of its own, so that the comparison
            // shows only what the background call changed.
            const auto before = t.machine().display().palette_regs;
            platform::bios_set_colour(0, 0x0E);
            const auto after = t.machine().display().palette_regs;
            for (int i = 0; i < 17; ++i) {
                // Entries 0 to 15 are colours and 16 is the border. In mode 4 both 0 and 16 must
                // become 0x0E, while in mode 6 only entry 1 may change.
                const bool set = i == c.changed || (c.border_too && i == 16);
                if (set) {
                    EXPECT_EQ(after[i], 0x0E) << i;
                } else if (!(c.bios_mode == 4 && i < 4)) {  // mode 4 also drops the intensity
                    // Entries 1 to 3 in mode 4 are left out of this check: 0x0E has bit 4 clear,
                    // so the call also turns their bright colours dim.
                    EXPECT_EQ(after[i], before[i]) << i;
                }
            }
        }
    }
}

TEST(Colour, ModeSetLoadsTheStandardPalette) {
    // Mode 4 on a machine with palette registers shows what colour select
    // 0x30 shows on the colour adapter: light cyan, light magenta, white.
    for (auto [kind, adapter] : {std::pair{pc::Kind::jr, pc::Adapter::cga},
                                 std::pair{pc::Kind::pc, pc::Adapter::enhanced}}) {
        TestMachine t(kind, adapter);
        platform::bios_set_mode(4);
        const pc::DisplayState d = t.machine().display();
        EXPECT_EQ(d.palette_regs[0], 0);
        // In 0x30 bit 5 picks cyan, magenta and white, and bit 4 adds the intensity: 3 + 8 = 11, 5
        // + 8 = 13 and 7 + 8 = 15.
        EXPECT_EQ(d.palette_regs[1], 11);
        EXPECT_EQ(d.palette_regs[2], 13);
        EXPECT_EQ(d.palette_regs[3], 15);
        platform::bios_set_mode(3);
        // Going back to text must reload the whole palette, each entry its own number, or entries
        // 1 to 3 would keep the values mode 4 gave them.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(t.machine().display().palette_regs[i], i);
    }
}

}  // namespace

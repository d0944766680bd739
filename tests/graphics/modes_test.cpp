// SPDX-License-Identifier: MIT
// set_mode and what it leaves, the machine flags, palettes, background,
// blink, clearing and the retrace waits.
#include "graphics/modes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "graphics/picture.h"
#include "graphics/text.h"
#include "platform/pc/display.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using graphics::gs;
using namespace graphics_test;
using tinsel_test::TestMachine;

// One row of what set_mode must leave behind for a mode. Each shift is the base-2 logarithm of the
// count it goes with: 4 bits give bits_shift 2, and 2 pixels per byte give pixel_shift 1.
struct ModeCase {
    uint16_t mode;
    uint8_t bios_mode;
    uint16_t max_x, max_y;
    uint8_t max_colour, bits, bits_shift, pixels_per_byte, pixel_shift;
    uint16_t segment;
    // Compared by address with gs.row_table, so another table with the same contents would not
    // pass.
    const uint16_t* rows;
    uint8_t foreground, last_column, last_row;
};

// Bits times pixels per byte makes 8 in every row: 4 x 2, 2 x 4 and 1 x 8. Modes 0 and 1 expect
// text foreground 4 where the others expect 1, and mode 6 alone has its segment at 0x1800.
const ModeCase mode_cases[] = {
    {0, 0x01, 319, 199, 15, 4, 2, 2, 1, 0xB800, graphics::text_rows.data(), 4, 39, 24},
    {1, 0x03, 639, 199, 15, 4, 2, 2, 1, 0xB800, graphics::text_rows.data(), 4, 79, 24},
    {2, 0x01, 79, 99, 15, 4, 2, 2, 1, 0xB800, graphics::block_rows.data(), 1, 9, 11},
    {3, 0x03, 159, 99, 15, 4, 2, 2, 1, 0xB800, graphics::block_rows.data(), 1, 19, 11},
    {4, 0x04, 319, 199, 3, 2, 1, 4, 2, 0xB800, graphics::two_bank_rows.data(), 1, 39, 24},
    {5, 0x06, 639, 199, 1, 1, 0, 8, 3, 0xB800, graphics::two_bank_rows.data(), 1, 79, 24},
    {6, 0x09, 319, 199, 15, 4, 2, 2, 1, 0x1800, graphics::four_bank_rows.data(), 1, 39, 24},
};

TEST(SetMode, ResetsTheStateFromTheModeRow) {
    for (const ModeCase& c : mode_cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        // Each row gets a new machine, so its BIOS mode has to come from this set_mode call. Mode
        // 6 is refused on other kinds, which is why the kind depends on the mode.
        TestMachine machine(kind_for(c.mode));
        // The cursor row, xor mode, text background and draw colour planted here differ from their
        // reset values, so a field that set_mode skipped would show. The position is the opposite
        // case: 123, 45 has to come through untouched.
        gs.position_x = 123;
        gs.position_y = 45;
        gs.cursor_row = 3;
        gs.xor_mode = 1;
        gs.text_background = 7;
        gs.draw_colour = 9;
        graphics::set_mode(c.mode);
        EXPECT_EQ(gs.mode, c.mode);
        EXPECT_EQ(machine.machine().display().bios_mode, c.bios_mode);
        EXPECT_EQ(gs.clip_max_x, c.max_x);
        EXPECT_EQ(gs.clip_max_y, c.max_y);
        EXPECT_EQ(gs.clip_min_x, 0);
        EXPECT_EQ(gs.clip_min_y, 0);
        EXPECT_EQ(gs.max_colour, c.max_colour);
        EXPECT_EQ(gs.bits_per_pixel, c.bits);
        EXPECT_EQ(gs.bits_shift, c.bits_shift);
        EXPECT_EQ(gs.pixels_per_byte, c.pixels_per_byte);
        EXPECT_EQ(gs.pixel_shift, c.pixel_shift);
        EXPECT_EQ(gs.video_segment, c.segment);
        EXPECT_EQ(gs.row_table.data(), c.rows);
        EXPECT_EQ(gs.text_foreground, c.foreground);
        EXPECT_EQ(gs.text_background, 0);
        EXPECT_EQ(gs.draw_colour, 1);
        EXPECT_EQ(gs.xor_mode, 0);
        EXPECT_EQ(gs.cursor_row, 0);
        EXPECT_EQ(gs.cursor_column, 0);
        EXPECT_EQ(gs.last_column, c.last_column);
        EXPECT_EQ(gs.last_row, c.last_row);
        EXPECT_EQ(gs.cursor_glyph, 0x5F);
        EXPECT_EQ(gs.position_x, 123);
        EXPECT_EQ(gs.position_y, 45);
        EXPECT_TRUE(gs.screen_write_installed);
        EXPECT_EQ(graphics::screen_buffer().size(), graphics::mode_table[c.mode].buffer_bytes);
    }
}

TEST(SetMode, UsesOnlyTheLowByte) {
    TestMachine machine;
    // Without its high byte 0x104 is mode 4. Palette 1 is what set_mode gives that mode, so the
    // second check shows that the mode was really set up and not just its number stored.
    graphics::set_mode(0x104);
    EXPECT_EQ(gs.mode, 4);
    EXPECT_EQ(gs.palette, 1);
}

TEST(SetMode, ProbesTheMachineKind) {
    struct Case {
        pc::Kind kind;
        pc::Adapter adapter;
        uint8_t gate_array, fast, enhanced;
    };
    // The machine kind decides the first two flags and the adapter the third, independently of
    // each other: the last row has both the fast machine and the enhanced adapter.
    const Case cases[] = {
        {pc::Kind::pc, pc::Adapter::cga, 0, 0, 0},
        {pc::Kind::jr, pc::Adapter::cga, 0xFF, 0, 0},
        {pc::Kind::at, pc::Adapter::cga, 0, 0xFF, 0},
        {pc::Kind::pc, pc::Adapter::enhanced, 0, 0, 0xFF},
        {pc::Kind::at, pc::Adapter::enhanced, 0, 0xFF, 0xFF},
    };
    for (const Case& c : cases) {
        TestMachine machine(c.kind, c.adapter);
        // 0x5A is neither 0 nor 0xFF, so a flag that set_mode left unwritten fails whichever
        // answer is expected.
        gs.gate_array_machine = gs.fast_machine = gs.enhanced_adapter = 0x5A;
        graphics::set_mode(4);
        EXPECT_EQ(gs.gate_array_machine, c.gate_array);
        EXPECT_EQ(gs.fast_machine, c.fast);
        EXPECT_EQ(gs.enhanced_adapter, c.enhanced);
    }
}

// Everything the record holds but the machine flags.
void expect_same_but_flags(const graphics::GraphicsState& a, const graphics::GraphicsState& b) {
    // Comparing field by field names the field that differs. The machine flags stay out because
    // set_mode renews them even when it refuses the mode; the caller checks them separately.
    EXPECT_EQ(a.xor_mode, b.xor_mode);
    EXPECT_EQ(a.position_x, b.position_x);
    EXPECT_EQ(a.position_y, b.position_y);
    EXPECT_EQ(a.draw_colour, b.draw_colour);
    EXPECT_EQ(a.clip_max_x, b.clip_max_x);
    EXPECT_EQ(a.clip_max_y, b.clip_max_y);
    EXPECT_EQ(a.max_colour, b.max_colour);
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.palette, b.palette);
    EXPECT_EQ(a.video_segment, b.video_segment);
    EXPECT_EQ(a.cursor_column, b.cursor_column);
    EXPECT_EQ(a.cursor_row, b.cursor_row);
    EXPECT_EQ(a.text_foreground, b.text_foreground);
    EXPECT_EQ(a.text_background, b.text_background);
    EXPECT_EQ(a.last_column, b.last_column);
    EXPECT_EQ(a.last_row, b.last_row);
    EXPECT_EQ(a.bits_per_pixel, b.bits_per_pixel);
    EXPECT_EQ(a.pixels_per_byte, b.pixels_per_byte);
    EXPECT_EQ(a.no_retrace_wait, b.no_retrace_wait);
    EXPECT_EQ(a.row_table.data(), b.row_table.data());
    EXPECT_EQ(a.pixel_writer, b.pixel_writer);
    EXPECT_EQ(a.screen_write_installed, b.screen_write_installed);
}

TEST(SetMode, RefusesModesTheMachineLacks) {
    struct Case {
        pc::Kind kind;
        pc::Adapter adapter;
        uint16_t mode;
        // False makes the refused call the first set_mode on this machine, so the record must also
        // hold still when no mode was set before it.
        bool mode_set_first;
    };
    // Mode 6 needs the jr kind, and neither a faster machine nor the enhanced adapter makes up for
    // it. Modes 7 and 0xFF are refused even on the jr, which accepts 0 to 6.
    const Case cases[] = {
        {pc::Kind::pc, pc::Adapter::cga, 6, true},
        {pc::Kind::at, pc::Adapter::cga, 6, true},
        {pc::Kind::pc, pc::Adapter::enhanced, 6, true},
        {pc::Kind::at, pc::Adapter::enhanced, 6, false},
        {pc::Kind::pc, pc::Adapter::cga, 7, true},
        {pc::Kind::jr, pc::Adapter::cga, 7, true},
        {pc::Kind::jr, pc::Adapter::cga, 0xFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        TestMachine machine(c.kind, c.adapter);
        if (c.mode_set_first) {
            // Palette 3, cursor 5, 6 and colours 2 and 3 all differ from what set_mode(4) leaves
            // (palette 1, cursor 0, 0, both colours 1). A refusal that had already reset part of
            // the state would be caught by them.
            graphics::set_mode(4);
            graphics::select_palette(3);
            graphics::set_cursor(5, 6);
            gs.draw_colour = 2;
            gs.text_foreground = 3;
        }
        graphics::move_to(17, 19);
        fill_pattern();
        const auto screen = screen_copy();
        const auto display = machine.machine().display();
        const size_t accesses = machine.ports().size();
        // The copy must come after all the setup and before the refused call. The 0x5A in the live
        // flags matters most: the probe has to replace it.
        graphics::GraphicsState before = gs;
        before.gate_array_machine = before.fast_machine = before.enhanced_adapter = 0x5A;
        gs.gate_array_machine = gs.fast_machine = gs.enhanced_adapter = 0x5A;

        graphics::set_mode(c.mode);

        expect_same_but_flags(gs, before);
        // The flags are fresh although the mode was refused, so the probe runs before the refusal.
        EXPECT_EQ(gs.gate_array_machine, c.kind == pc::Kind::jr ? 0xFF : 0);
        EXPECT_EQ(gs.fast_machine, c.kind == pc::Kind::at ? 0xFF : 0);
        EXPECT_EQ(gs.enhanced_adapter, c.adapter == pc::Adapter::enhanced ? 0xFF : 0);
        EXPECT_EQ(screen_copy(), screen);
        // The log holds reads as well as writes; an equal length means the refusal touched no port
        // at all.
        EXPECT_EQ(machine.ports().size(), accesses);
        EXPECT_EQ(machine.machine().display().bios_mode, display.bios_mode);
        EXPECT_EQ(machine.machine().display().colour_select, display.colour_select);
    }
}

TEST(SetMode, RefusedModeKeepsStandardOutputOnDos) {
    TestMachine machine;
    graphics::set_mode(6);
    // A refused mode does not install the screen writer, so print_string still sends its text to
    // the DOS console, where the machine collects it.
    EXPECT_FALSE(gs.screen_write_installed);
    graphics::print_string("to dos");
    EXPECT_EQ(machine.console(), "to dos");
}

TEST(SetMode, BlockModesShowHundredRowsOfTwoScanlineCells) {
    for (uint16_t mode : {2, 3}) {
        TestMachine machine;
        graphics::set_mode(mode);
        // These 6845 registers count from 0 where they hold totals: 0x7F + 1 rows of two scanlines
        // plus 6 extra lines make a frame of 262. 0x64 rows are shown, 100 x 2 = 200 scanlines,
        // and sync starts at row 0x70 = 112, below them. Register 9 holds the last scanline of a
        // cell, so 1 means two.
        const auto crtc = machine.machine().display().crtc;
        EXPECT_EQ(crtc[4], 0x7F);
        EXPECT_EQ(crtc[5], 0x06);
        EXPECT_EQ(crtc[6], 0x64);
        EXPECT_EQ(crtc[7], 0x70);
        EXPECT_EQ(crtc[9], 0x01);
    }
}

TEST(SetMode, TextModesHideTheHardwareCursor) {
    for (uint16_t mode : {0, 1}) {
        TestMachine machine;
        // A visible location goes in first, so the 0xFFFF found afterwards must come from
        // set_mode.
        graphics::write_cursor_location(0x0123);
        graphics::set_mode(mode);
        EXPECT_EQ(machine.machine().cursor_location(), 0xFFFF);
        EXPECT_EQ(graphics::read_cursor_location(), 0xFFFF);
    }
}

// The colours mode 4 shows for pixel values 0..3, read off the display.
std::array<uint32_t, 4> shown_four_colours(TestMachine& machine) {
    // The caller's screen contents are lost here. 0x1B is 00 01 10 11 in binary, so pixel v holds
    // value v, and the rendered image then gives the colours as the display's registers produce
    // them, whatever gs says.
    const auto screen = graphics::screen_buffer();
    std::fill(screen.begin(), screen.end(), 0);
    screen[0] = 0x1B;  // pixels 0, 1, 2, 3 of the top line
    const pc::Image image = pc::render_display(machine.machine());
    std::array<uint32_t, 4> colours{};
    for (int v = 0; v < 4; ++v) {
        // The image has three bytes per pixel, so pixel v starts at 3 * v. Packing them as red,
        // green, blue gives a number that compares directly with pc::rgbi_colours.
        const uint8_t* p = &image.rgb[size_t(v) * 3];
        colours[v] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    return colours;
}

TEST(SelectPalette, BothBranchesShowTheAdaptersPalette) {
    const std::pair<pc::Kind, pc::Adapter> machines[] = {
        {pc::Kind::pc, pc::Adapter::cga},
        {pc::Kind::jr, pc::Adapter::cga},
        {pc::Kind::pc, pc::Adapter::enhanced},
    };
    for (const auto& [kind, adapter] : machines) {
        for (uint8_t n = 0; n < 6; ++n) {
            SCOPED_TRACE("kind " + std::to_string(int(kind)) + " adapter " +
                         std::to_string(int(adapter)) + " palette " + std::to_string(n));
            TestMachine machine(kind, adapter);
            graphics::set_mode(4);
            // The background is set before the palette, so select_palette also has to leave pixel
            // value 0 showing colour 1.
            graphics::set_background(1);
            graphics::select_palette(n);
            EXPECT_EQ(gs.palette, n);
            const auto colours = shown_four_colours(machine);
            EXPECT_EQ(colours[0], pc::rgbi_colours[1]);
            // A palette row lists the colours of values 1 to 3, hence the index v - 1; value 0
            // belongs to the background.
            for (int v = 1; v < 4; ++v) {
                EXPECT_EQ(colours[v], pc::rgbi_colours[pc::mode4_palettes[n][v - 1]]);
            }
        }
    }
}

TEST(SelectPalette, ColourAdapterKeepsTheBiosCopies) {
    struct Case {
        uint8_t palette, colour_select, mode_control_bit2;
    };
    // Palettes 3 to 5 repeat 0 to 2 with bit 0x10 added to the colour select. Palettes 2 and 5
    // share their colour select bits with 0 and 3 and are told apart by bit 2 of the mode control
    // alone.
    const Case cases[] = {{0, 0x20, 0}, {1, 0x00, 0}, {2, 0x20, 4},
                          {3, 0x30, 0}, {4, 0x10, 0}, {5, 0x30, 4}};
    for (const Case& c : cases) {
        TestMachine machine;
        graphics::set_mode(4);
        // Taken after set_mode, so that its own port writes are not counted below.
        const size_t from = machine.ports().size();
        graphics::select_palette(c.palette);
        const auto select = writes_since(machine, from, 0x3D9);
        const auto control = writes_since(machine, from, 0x3D8);
        ASSERT_EQ(select.size(), 1u);
        ASSERT_EQ(control.size(), 1u);
        EXPECT_EQ(select[0].value & 0x30, c.colour_select);
        EXPECT_EQ(control[0].value & 0x04, c.mode_control_bit2);
        // Ports 0x3D8 and 0x3D9 cannot be read back on this adapter, so the bytes at 40:65 and
        // 40:66 must match what was last written; later changes to single bits start from them.
        EXPECT_EQ(platform::peek(0x40, 0x66), select[0].value);
        EXPECT_EQ(platform::peek(0x40, 0x65), control[0].value);
    }
}

TEST(SelectPalette, ActsInModeFourOnly) {
    TestMachine machine;
    graphics::set_mode(4);
    graphics::select_palette(2);
    graphics::set_mode(1);
    const size_t from = machine.ports().size();
    // In text mode 1 the call must leave both the stored number and the ports alone, so 2 is still
    // recorded.
    graphics::select_palette(5);
    EXPECT_EQ(gs.palette, 2);
    EXPECT_EQ(machine.ports().size(), from);
    // Back in mode 4, a background change re-applies the palette chosen there.
    graphics::set_mode(4);
    // Setting mode 4 again resets the palette to 1, so 2 has to be chosen anew before the
    // background is changed.
    EXPECT_EQ(gs.palette, 1);
    graphics::select_palette(2);
    graphics::set_background(4);
    EXPECT_EQ(shown_four_colours(machine)[2], pc::rgbi_colours[4]);
    // Bit 2 is what palette 2 needs beyond palette 0; finding it set shows that the background
    // change kept the chosen palette.
    EXPECT_EQ(machine.machine().display().mode_control & 0x04, 0x04);
}

TEST(SelectPalette, IgnoresNumbersPastTheTable) {
    TestMachine machine(pc::Kind::jr);
    graphics::set_mode(4);
    graphics::select_palette(3);
    const auto before = machine.machine().display().palette_regs;
    // 6 is one past the last palette and changes nothing, while 0x200 is cut to its low byte 0
    // before the range check. Palette 3 is then chosen again so that the registers can be compared
    // with the earlier copy.
    graphics::select_palette(6);
    graphics::select_palette(0x200);  // low byte 0: accepted
    EXPECT_EQ(gs.palette, 0);
    graphics::select_palette(3);
    graphics::select_palette(0xFF);
    EXPECT_EQ(gs.palette, 3);
    EXPECT_EQ(machine.machine().display().palette_regs, before);
}

TEST(SetBackground, TwoColourModeForeground) {
    {
        // On the jr the colour goes to palette register 1, the one for pixel value 1, and the real
        // background in register 0 stays.
        TestMachine machine(pc::Kind::jr);
        graphics::set_mode(5);
        const auto before = machine.machine().display();
        graphics::set_background(2);
        const auto after = machine.machine().display();
        EXPECT_EQ(after.palette_regs[1], 2);
        EXPECT_EQ(after.palette_regs[0], before.palette_regs[0]);
        EXPECT_EQ(after.colour_select, before.colour_select);
    }
    {
        TestMachine machine;
        graphics::set_mode(5);  // set_mode gives light grey on black
        // On this machine the foreground of mode 5 sits in the low four bits of the colour select,
        // so 7 becomes 2 there.
        EXPECT_EQ(machine.machine().display().colour_select & 0x0F, 7);
        graphics::set_background(2);
        EXPECT_EQ(machine.machine().display().colour_select & 0x0F, 2);
    }
}

TEST(SetPaletteRegister, EnhancedAdapterTakesBrightColoursInItsOwnForm) {
    TestMachine machine(pc::Kind::pc, pc::Adapter::enhanced);
    graphics::set_mode(4);
    // All 16 colours are read back from the display's state rather than from the port log, so the
    // check holds whatever form the bright ones are sent in.
    for (uint8_t colour = 0; colour < 16; ++colour) {
        graphics::set_palette_register(2, colour);
        EXPECT_EQ(machine.machine().display().palette_regs[2], colour);
    }
}

TEST(TurnOffBlink, ByMachine) {
    {
        TestMachine machine;
        // 0x29 with the blink bit 0x20 cleared is 0x09. The byte is planted and the mode number
        // stored directly, because a set_mode call would write its own value at 40:65.
        platform::poke(0x40, 0x65, 0x29);
        graphics::gs.mode = 1;
        const size_t from = machine.ports().size();
        graphics::turn_off_blink();
        const auto control = writes_since(machine, from, 0x3D8);
        ASSERT_EQ(control.size(), 1u);
        EXPECT_EQ(control[0].value, 0x09);
        EXPECT_EQ(platform::peek(0x40, 0x65), 0x09);
    }
    for (uint16_t mode : {0, 1, 2, 3, 4, 5, 6}) {
        TestMachine machine(pc::Kind::jr);
        graphics::set_mode(mode);
        if (mode <= 3) {
            EXPECT_FALSE(machine.machine().display().blink) << "after set_mode";
        }
        graphics::gs.mode = static_cast<uint8_t>(mode);
        const size_t from = machine.ports().size();
        graphics::turn_off_blink();
        // On the gate array a register number goes out first and its value second through the same
        // port: register 3, then 0.
        const auto gate = writes_since(machine, from, 0x3DA);
        if (mode <= 3) {  // every mode with text attributes, the block modes included
            ASSERT_EQ(gate.size(), 2u);
            EXPECT_EQ(gate[0].value, 3);
            EXPECT_EQ(gate[1].value, 0);
            EXPECT_FALSE(machine.machine().display().blink);
        } else {
            EXPECT_TRUE(gate.empty());
        }
    }
    {
        TestMachine machine(pc::Kind::pc, pc::Adapter::enhanced);
        graphics::set_mode(1);
        EXPECT_FALSE(machine.machine().display().blink);
    }
}

TEST(ClearScreen, FillsTheModesWords) {
    struct Case {
        uint16_t mode;
        uint8_t colour, foreground;
        uint32_t words;
        uint8_t low, high;
    };
    // Text modes fill with spaces whose attribute has the colour in its high half: colour 1 over
    // foreground 15 gives 0x1F, and of 0x1F just the low four bits count, giving 0xF1. Block modes
    // put the colour in both halves. Pixel modes repeat it through the byte, so 2 in mode 4
    // becomes 0xAA.
    const Case cases[] = {
        {0, 1, 15, 1000, 0x20, 0x1F}, {1, 1, 4, 2000, 0x20, 0x14}, {0, 0x1F, 1, 1000, 0x20, 0xF1},
        {2, 5, 1, 4000, 0xDE, 0x55},  {3, 2, 1, 8000, 0xDE, 0x22}, {4, 2, 1, 8192, 0xAA, 0xAA},
        {4, 3, 1, 8192, 0xFF, 0xFF},  {5, 1, 1, 8192, 0xFF, 0xFF}, {5, 0, 1, 8192, 0x00, 0x00},
        {6, 9, 1, 16384, 0x99, 0x99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " colour " + std::to_string(c.colour));
        TestMachine machine(kind_for(c.mode));
        graphics::set_mode(c.mode);
        gs.text_foreground = c.foreground;
        fill_pattern();
        const auto before = screen_copy();
        graphics::clear_screen(c.colour);
        const auto screen = graphics::screen_buffer();
        uint32_t wrong = 0;
        for (uint32_t i = 0; i < c.words; ++i) {
            wrong += screen[2 * i] != c.low || screen[2 * i + 1] != c.high;
        }
        EXPECT_EQ(wrong, 0u);
        // What lies past the filled words must keep its pattern: in mode 0 that is everything from
        // byte 2000 on.
        EXPECT_TRUE(
            std::equal(screen.begin() + 2 * c.words, screen.end(), before.begin() + 2 * c.words));
    }
}

TEST(ClearScreen, StartsAtVerticalRetrace) {
    TestMachine machine;
    graphics::set_mode(4);
    const size_t from = machine.ports().size();
    graphics::clear_screen(1);
    const auto& accesses = machine.ports();
    ASSERT_GT(accesses.size(), from);
    // The last port access is a status read with the retrace bit set, so the wait ended inside a
    // retrace and the clearing touched no port afterwards.
    EXPECT_EQ(accesses.back().port, 0x3DA);
    EXPECT_TRUE(accesses.back().value & 0x08);
}

TEST(RetraceWaits, SkippedOnTheGateArrayMachineOrWhenSwitchedOff) {
    struct Case {
        pc::Kind kind;
        uint8_t no_wait;
        bool waits;
    };
    const Case cases[] = {{pc::Kind::pc, 0, true},
                          {pc::Kind::pc, 1, false},
                          {pc::Kind::at, 0, true},
                          {pc::Kind::jr, 0, false}};
    for (const Case& c : cases) {
        TestMachine machine(c.kind);
        graphics::set_mode(4);
        graphics::set_no_retrace_wait(c.no_wait);
        machine.machine().idle(pc::master_per_frame / 4);  // out of any retrace
        const size_t from = machine.ports().size();
        graphics::wait_retrace_if_needed();
        // How many reads a wait takes depends on timing, so the test asks whether there were any
        // and, below, that the last one saw the retrace.
        EXPECT_EQ(reads_since(machine, from, 0x3DA) > 0, c.waits);
        if (c.waits) {
            EXPECT_TRUE(machine.ports().back().value & 0x08);
        }
    }
}

TEST(RetraceWaits, FlagIsAByte) {
    TestMachine machine;
    // Any nonzero argument is stored as 0xFF, not as given.
    graphics::set_no_retrace_wait(5);
    EXPECT_EQ(gs.no_retrace_wait, 0xFF);
    graphics::set_no_retrace_wait(0);
    EXPECT_EQ(gs.no_retrace_wait, 0);
}

}  // namespace

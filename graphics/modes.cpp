// SPDX-License-Identifier: MIT
// Video modes, machine detection, palettes, screen clearing, retrace waits.
#include "graphics/modes.h"

#include <algorithm>

#include "graphics/text.h"
#include "platform/platform.h"

namespace graphics {

namespace {

// Drives the display adapter through the platform's ports, BIOS calls and memory, and keeps the
// shared record gs in step with it. set_mode comes first: it probes the machine, copies the mode's
// row of mode_table into gs, then calls the palette, background and blink functions. Those choose
// their method by gs.mode and the machine flags: palette registers where the machine has them,
// otherwise the colour-select and mode-control ports. Clearing and retrace waits go by the same
// record.
constexpr uint16_t crtc_index_port = 0x3D4;
constexpr uint16_t crtc_data_port = 0x3D5;
constexpr uint16_t mode_control_port = 0x3D8;
constexpr uint16_t colour_select_port = 0x3D9;
constexpr uint16_t status_port = 0x3DA;  // read: status; gate array: register, then value
constexpr uint8_t status_vertical_retrace = 0x08;

constexpr uint16_t bios_segment = 0xF000;
constexpr uint16_t model_byte_offset = 0xFFFE;
constexpr uint8_t gate_array_model = 0xFD;
constexpr uint8_t fast_model = 0xFC;

constexpr uint16_t bios_data_segment = 0x0040;
// The two control ports cannot be read back on the colour adapter, so the BIOS keeps their last
// values here. Changing one bit means reading the copy, writing the port and storing the copy
// again.
constexpr uint16_t mode_control_copy = 0x0065;
constexpr uint16_t colour_select_copy = 0x0066;
constexpr uint16_t enhanced_save_pointer = 0x00A8;  // non-zero with an enhanced adapter
constexpr uint16_t adapter_rom_segment = 0xC000;
constexpr uint16_t signature_offset = 0x001E;

constexpr uint8_t colour_select_intensity = 0x10;
constexpr uint8_t colour_select_cyan_set = 0x20;  // clear: green-red-brown
constexpr uint8_t mode_control_third_set = 0x04;  // cyan-red-white
constexpr uint8_t mode_control_blink = 0x20;

// Modes 2 and 3 show 100 rows of two-scanline cells: vertical total,
// adjust, displayed rows, sync position, scanlines per cell.
constexpr std::array<std::array<uint8_t, 2>, 5> block_row_timing = {{
    {0x04, 0x7F},
    {0x05, 0x06},
    {0x06, 0x64},
    {0x07, 0x70},
    {0x09, 0x01},
}};

// Without such registers, select_palette is limited to the adapter's fixed colour sets.
bool has_palette_registers() {
    return gs.gate_array_machine || gs.enhanced_adapter;
}

void probe_machine() {
    const uint8_t model = platform::peek(bios_segment, model_byte_offset);
    gs.gate_array_machine = model == gate_array_model ? flag_true : flag_false;
    gs.fast_machine = model == fast_model ? flag_true : flag_false;
    bool enhanced = platform::peek_word(bios_data_segment, enhanced_save_pointer) != 0;
    // A non-zero pointer alone does not decide it: all three signature letters must match too, and
    // the loop stops at the first that differs.
    for (uint16_t i = 0; enhanced && i < enhanced_signature.size(); ++i) {
        enhanced = platform::peek(adapter_rom_segment, uint16_t(signature_offset + i)) ==
                   enhanced_signature[i];
    }
    gs.enhanced_adapter = enhanced ? flag_true : flag_false;
}

// The index must go out first, since it selects the register that the data port then reaches.
void write_crtc(uint8_t reg, uint8_t value) {
    platform::out(crtc_index_port, reg);
    platform::out(crtc_data_port, value);
}

// Writes the mode-control byte and keeps the BIOS data area's copy of it.
void set_mode_control(uint8_t value) {
    platform::out(mode_control_port, value);
    platform::poke(bios_data_segment, mode_control_copy, value);
}

}  // namespace

void set_mode(uint16_t mode) {
    platform::spend(platform::Work::call);
    probe_machine();
    // Only the low byte counts: 0x0104 selects mode 4.
    const uint8_t m = static_cast<uint8_t>(mode);
    // Mode 6 needs the gate array. A refused mode leaves the screen and the rest of gs as they
    // were, though the machine flags are already fresh.
    if (m > 5 && !(m == 6 && gs.gate_array_machine)) return;

    const ModeInfo& row = mode_table[m];
    platform::bios_set_mode(row.bios_mode);
    if (m == 2 || m == 3) {
        // Comes after the BIOS call, which loads the controller with its own timing and would
        // overwrite these values.
        for (const auto& [reg, value] : block_row_timing) write_crtc(reg, value);
    }

    // Set before the helpers at the end run, because they branch on gs.mode.
    gs.mode = m;
    gs.cursor_column = 0;
    gs.cursor_row = 0;
    gs.xor_mode = 0;
    gs.text_background = 0;
    gs.draw_colour = 1;
    gs.text_foreground = m <= 1 ? 4 : 1;

    gs.video_segment = row.video_segment;
    gs.row_table = row.row_table;
    gs.clip_max_x = row.max_x;
    gs.clip_max_y = row.max_y;
    gs.clip_min_x = 0;
    gs.clip_min_y = 0;
    gs.pixel_writer = row.pixel_writer;
    gs.max_colour = row.max_colour;
    gs.bits_per_pixel = row.bits_per_pixel;
    // The power of two in the pixel size: 4 bits give 2, 2 bits give 1, 1 bit gives 0.
    gs.bits_shift = static_cast<uint8_t>(row.bits_per_pixel == 4 ? 2 : row.bits_per_pixel == 2);
    // Shifting x right by this gives its byte column. At 2 bits a pixel it is 3 - 1 = 2, so a byte
    // holds 1 << 2 = 4 pixels.
    gs.pixel_shift = static_cast<uint8_t>(3 - gs.bits_shift);
    gs.pixels_per_byte = static_cast<uint8_t>(1 << gs.pixel_shift);

    install_screen_write();
    select_builtin_font();
    // Runs before select_palette(1), because it selects the old gs.palette again; in the other
    // order that would still work, but the palette of the previous mode would be kept only until
    // the next line here.
    set_background(m == 5 ? 7 : 0);
    select_palette(1);
    turn_off_blink();
    if (m <= 1) write_cursor_location(0xFFFF);
}

// Outside mode 4 nothing happens, and gs.palette keeps its value.
void select_palette(uint16_t palette) {
    if (gs.mode != 4) return;
    uint8_t n = static_cast<uint8_t>(palette);
    // Safe form: a palette number above 5 is ignored; the table has six rows.
    if (n >= palette_table.size()) return;
    gs.palette = n;
    if (has_palette_registers()) {
        // Register 0 is left alone, since it shows the background. Palette 4 puts 10, 12 and 14
        // into registers 1 to 3.
        for (uint8_t k = 1; k <= 3; ++k) set_palette_register(k, palette_table[n][k - 1]);
        return;
    }
    uint8_t select = platform::peek(bios_data_segment, colour_select_copy);
    select &= static_cast<uint8_t>(~colour_select_intensity);
    // Palettes 3 to 5 are 0 to 2 with the intensity bit. Palette 5 becomes 2 with intensity, cyan
    // set and the third-set bit, which shows 11, 12 and 15.
    if (n >= 3) {
        n = static_cast<uint8_t>(n - 3);
        select |= colour_select_intensity;
    }
    if (n == 1) {
        select &= static_cast<uint8_t>(~colour_select_cyan_set);
    } else {
        select |= colour_select_cyan_set;
    }
    platform::out(colour_select_port, select);
    platform::poke(bios_data_segment, colour_select_copy, select);

    uint8_t control = platform::peek(bios_data_segment, mode_control_copy);
    control &= static_cast<uint8_t>(~mode_control_third_set);
    // Cleared above and set only here, so leaving palette 2 or 5 also leaves its colour set.
    if (n == 2) control |= mode_control_third_set;
    set_mode_control(control);
}

void set_background(uint16_t colour) {
    const uint8_t c = static_cast<uint8_t>(colour);
    if (gs.mode == 5 && has_palette_registers()) {
        set_palette_register(1, c);  // the foreground of the two-colour mode
        return;
    }
    platform::bios_set_colour(0, c);
    // The BIOS call may have changed the palette's intensity.
    select_palette(gs.palette);
}

void set_palette_register(uint8_t reg, uint8_t colour) {
    // Bright colours keep their low three bits and gain 0x70: 12 becomes 0x74. Numbers up to 7
    // pass unchanged.
    if (gs.enhanced_adapter && colour > 7) colour = static_cast<uint8_t>((colour & 7) | 0x70);
    platform::bios_set_palette_register(reg, colour);
}

void turn_off_blink() {
    if (gs.gate_array_machine) {
        // Safe form: mode 3 too, so that every mode with text attributes shows
        // all 16 background colours.
        if (gs.mode <= 3) {
            platform::out(status_port, 3);  // gate-array register 3 := 0
            platform::out(status_port, 0);
        }
    } else if (gs.enhanced_adapter) {
        platform::bios_set_blink(0);
    } else {
        const uint8_t control = platform::peek(bios_data_segment, mode_control_copy);
        // Clears the blink bit alone and keeps the other mode bits from the stored copy.
        set_mode_control(static_cast<uint8_t>(control & ~mode_control_blink));
    }
}

// Fills video memory with a repeated pair of bytes, low at even offsets and high at odd ones. An
// unknown mode returns after the retrace wait with nothing written.
void clear_screen(uint8_t colour) {
    wait_vertical_retrace();
    uint16_t words = 0;
    uint8_t low = 0, high = 0;
    switch (gs.mode) {
        case 0:
        case 1:
            words = gs.mode == 0 ? 1000 : 2000;
            low = 0x20;
            // The attribute holds the background in its high four bits: colour 1 with foreground 4
            // gives 0x14.
            high = static_cast<uint8_t>((colour << 4) + gs.text_foreground);
            break;
        case 2:
        case 3:
            words = gs.mode == 2 ? 4000 : 8000;
            low = 0xDE;  // the right-half block
            // Foreground and background get the same colour, so both halves of each block cell are
            // cleared: 3 gives 0x33.
            high = static_cast<uint8_t>(colour | (colour << 4));
            break;
        case 4:
            words = 8192;
            // Repeats the 2-bit value four times: 2 * 0x55 = 0xAA.
            low = high = static_cast<uint8_t>(colour * 0x55);
            break;
        case 5:
            words = 8192;
            // One bit a pixel, so colour 1 has to set all eight bits.
            low = high = colour == 1 ? 0xFF : colour;
            break;
        case 6:
            words = 16384;
            low = high = static_cast<uint8_t>(colour | (colour << 4));
            break;
        default:
            return;
    }
    const std::span<uint8_t> screen = screen_buffer();
    // Held to the mode's buffer and to an even length, so that screen[i + 1] stays inside.
    const std::size_t bytes = std::min<std::size_t>(std::size_t(words) * 2, screen.size() & ~1u);
    for (std::size_t i = 0; i < bytes; i += 2) {
        screen[i] = low;
        screen[i + 1] = high;
    }
    platform::spend(platform::Work::fill_byte, uint32_t(bytes));
}

void wait_vertical_retrace() {
    platform::poll_until(status_port, status_vertical_retrace, status_vertical_retrace);
}

void wait_retrace_if_needed() {
    // On a gate-array machine the wait is skipped whatever the flag says.
    if (gs.gate_array_machine || gs.no_retrace_wait) return;
    wait_vertical_retrace();
}

void set_no_retrace_wait(uint8_t flag) {
    // Any non-zero argument is stored as 0xFF.
    gs.no_retrace_wait = flag ? flag_true : flag_false;
}

uint16_t read_cursor_location() {
    platform::out(crtc_index_port, 0x0E);
    const uint8_t high = platform::in(crtc_data_port);
    platform::out(crtc_index_port, 0x0F);
    const uint8_t low = platform::in(crtc_data_port);
    // The location is split over two 8-bit registers: 0x07 and 0xD0 make 0x07D0, cell 2000.
    return static_cast<uint16_t>(high << 8 | low);
}

void write_cursor_location(uint16_t location) {
    write_crtc(0x0E, static_cast<uint8_t>(location >> 8));
    write_crtc(0x0F, static_cast<uint8_t>(location));
}

void reset_state() {
    // Resets the record only; the adapter and the BIOS data area keep their state until the next
    // set_mode.
    gs = GraphicsState{};
}

}  // namespace graphics

// SPDX-License-Identifier: MIT
// The BIOS: the state at power-on and the video services of interrupt 10h
// (set mode, background and border, palette registers, blink).
//
// Register values of the modes (CRT controller R0-R11; R12-R17 are 0):
//
//   40-column text   38 28 2D 0A 1F 06 19 1C 02 07 06 07   25 rows of 8 lines
//   80-column text   71 50 5A 0A 1F 06 19 1C 02 07 06 07
//   graphics         38 28 2D 0A 7F 06 64 70 02 01 06 07   100 rows of 2 lines
//   jr 16 colours    71 50 5A 0A 3F 06 32 38 02 03 06 07   50 rows of 4 lines
#include "platform/pc/colours.h"
#include "platform/pc/machine_impl.h"

namespace pc {

namespace {

using Crtc = std::array<uint8_t, 12>;
constexpr Crtc crtc_text40 = {0x38, 0x28, 0x2D, 0x0A, 0x1F, 0x06,
                              0x19, 0x1C, 0x02, 0x07, 0x06, 0x07};
constexpr Crtc crtc_text80 = {0x71, 0x50, 0x5A, 0x0A, 0x1F, 0x06,
                              0x19, 0x1C, 0x02, 0x07, 0x06, 0x07};
constexpr Crtc crtc_graphics = {0x38, 0x28, 0x2D, 0x0A, 0x7F, 0x06,
                                0x64, 0x70, 0x02, 0x01, 0x06, 0x07};
constexpr Crtc crtc_jr16 = {0x71, 0x50, 0x5A, 0x0A, 0x3F, 0x06, 0x32, 0x38, 0x02, 0x03, 0x06, 0x07};

struct ModeSetting {
    uint8_t bios_mode;
    bool text;
    uint8_t columns;
    uint8_t mode_control;   // 0x3D8
    uint8_t colour_select;  // 0x3D9
    const Crtc* crtc;
    uint16_t page_bytes;
    uint8_t jr_mode1, jr_mask, jr_mode2;  // gate array registers 0, 1 and 3
    uint8_t colours;                      // the palette's entries in use: 2, 4 or 16
};

constexpr std::array<ModeSetting, 8> mode_settings = {{
    {0, true, 40, 0x2C, 0x30, &crtc_text40, 0x0800, 0x0C, 0x0F, 0x02, 16},
    {1, true, 40, 0x28, 0x30, &crtc_text40, 0x0800, 0x08, 0x0F, 0x02, 16},
    {2, true, 80, 0x2D, 0x30, &crtc_text80, 0x1000, 0x0D, 0x0F, 0x02, 16},
    {3, true, 80, 0x29, 0x30, &crtc_text80, 0x1000, 0x09, 0x0F, 0x02, 16},
    {4, false, 40, 0x2A, 0x30, &crtc_graphics, 0x4000, 0x0A, 0x03, 0x00, 4},
    {5, false, 40, 0x2E, 0x30, &crtc_graphics, 0x4000, 0x0E, 0x03, 0x00, 4},
    {6, false, 80, 0x1E, 0x3F, &crtc_graphics, 0x4000, 0x0B, 0x01, 0x08, 2},
    {9, false, 40, 0x0A, 0x30, &crtc_jr16, 0x8000, 0x1B, 0x0F, 0x00, 16},
}};

const ModeSetting* find_mode(uint8_t bios_mode, Kind kind) {
    for (const ModeSetting& s : mode_settings) {
        if (s.bios_mode == bios_mode && (bios_mode != 9 || kind == Kind::jr)) return &s;
    }
    return nullptr;
}

// The palettes the BIOS loads, as RGBI colour numbers: what the colour
// adapter shows for the mode with its colour select 0x30 (0x3F in mode 6).
std::array<uint8_t, 16> default_palette(uint8_t bios_mode) {
    std::array<uint8_t, 16> p{};
    std::array<uint8_t, 4> four{};
    switch (bios_mode) {
        case 4:
            four = {0, 11, 13, 15};
            break;
        case 5:
            four = {0, 11, 12, 15};
            break;
        case 6:
            four = {0, 15, 0, 15};
            break;
        default:
            for (int i = 0; i < 16; ++i) p[i] = uint8_t(i);
            return p;
    }
    for (int i = 0; i < 16; ++i) p[i] = four[i & 3];
    return p;
}

bool graphics_mode(uint8_t bios_mode) {
    return bios_mode >= 4;
}

}  // namespace

void Machine::Impl::power_on() {
    timer.power_on();
    memory.bios_data.fill(0);
    memory.set_data_word(bda_equipment, 0x0021);  // 80-column colour display, a floppy drive
    memory.set_data_word(bda_memory_kb, 640);
    if (config.adapter == Adapter::enhanced) {
        // The enhanced adapter's save pointer: its parameter table in its ROM.
        memory.set_data_word(bda_save_pointer, 0x0200);
        memory.set_data_word(bda_save_pointer + 2, 0xC000);
    }
    set_mode(3, false);
}

void Machine::Impl::set_mode(uint8_t mode, bool charge) {
    const ModeSetting* s = find_mode(mode, config.kind);
    if (!s) return;  // not a mode of this machine: nothing changes
    bios_mode = mode;
    adapter.mode_control = s->mode_control;
    adapter.colour_select = s->colour_select;
    adapter.crtc.fill(0);
    std::copy(s->crtc->begin(), s->crtc->end(), adapter.crtc.begin());

    std::array<uint8_t, 256>& data = memory.bios_data;
    data[bda_video_mode] = mode;
    memory.set_data_word(bda_columns, s->columns);
    memory.set_data_word(bda_page_bytes, s->page_bytes);
    memory.set_data_word(bda_page_start, 0);
    std::fill_n(&data[bda_cursor_positions], 16, 0);
    memory.set_data_word(bda_cursor_lines, 0x0607);  // lines 6-7
    data[bda_active_page] = 0;
    memory.set_data_word(bda_crtc_port, crtc_index_port);
    data[bda_mode_control] = s->mode_control;
    data[bda_colour_select] = s->colour_select;

    const std::array<uint8_t, 16> palette = default_palette(mode);
    if (config.kind == Kind::jr) {
        std::array<uint8_t, 32>& regs = gate_array.regs;
        regs.fill(0);
        regs[gate_mode_control_1] = s->jr_mode1;
        regs[gate_palette_mask] = s->jr_mask;
        regs[gate_mode_control_2] = s->jr_mode2;
        for (int i = 0; i < 16; ++i) regs[gate_palette + i] = palette[i];
    }
    if (config.adapter == Adapter::enhanced) {
        for (int i = 0; i < 16; ++i) enhanced.entries[i] = enhanced_of_rgbi(palette[i]);
        enhanced.entries[enhanced_border] = 0;
        enhanced.blink = true;
    }

    // Clear the mode's memory: blanks in light grey in text, zero in graphics.
    uint64_t words = 0;
    if (mode == 9) {
        std::fill(memory.jr_page.begin(), memory.jr_page.end(), 0);
        words = memory.jr_page.size() / 2;
    } else {
        std::vector<uint8_t>& vram = memory.vram;
        for (size_t i = 0; i < vram.size(); i += 2) {
            vram[i] = s->text ? 0x20 : 0;
            vram[i + 1] = s->text ? 0x07 : 0;
        }
        words = vram.size() / 2;
    }
    if (charge) run_cpu(cost.clear_word * words);
}

}  // namespace pc

namespace platform {

void bios_set_mode(uint8_t bios_mode) {
    pc::Machine::Impl& m = pc::board();
    m.log("bios 00 %02x", unsigned(bios_mode));
    m.run_cpu(m.cost.bios_call);
    m.set_mode(bios_mode, true);
}

void bios_set_colour(uint8_t bh, uint8_t bl) {
    pc::Machine::Impl& m = pc::board();
    m.log("bios 0b %02x %02x", unsigned(bh), unsigned(bl));
    const bool jr = m.config.kind == pc::Kind::jr;
    const bool enhanced = !jr && m.config.adapter == pc::Adapter::enhanced;
    const uint8_t mode = m.bios_mode;
    // Writes one palette entry (16 is the border) in the adapter's own form.
    auto set_entry = [&](int entry, uint8_t rgbi) {
        const int reg = entry == pc::enhanced_border ? pc::gate_border : pc::gate_palette + entry;
        if (jr) m.gate_array.regs[reg] = rgbi & pc::gate_colour_mask;
        if (enhanced) m.enhanced.entries[entry] = pc::enhanced_of_rgbi(rgbi & 0x0F);
    };
    std::array<uint8_t, 256>& data = m.memory.bios_data;
    if (bh == 0) {
        // The colour adapter: bits 0-3 background and border (in mode 6 the
        // foreground), bit 4 the intensity of the four-colour palette.
        const uint8_t select = uint8_t((data[pc::bda_colour_select] & 0xE0) | (bl & 0x1F));
        m.adapter.colour_select = select;
        data[pc::bda_colour_select] = select;
        if (jr || enhanced) {
            if (mode == 6) {
                set_entry(1, bl);
            } else if (pc::graphics_mode(mode)) {
                set_entry(0, bl);
                set_entry(16, bl);
                if (mode == 4 || mode == 5) {
                    for (int i = 1; i < 4; ++i) {
                        const uint8_t old = jr ? m.gate_array.regs[pc::gate_palette + i]
                                               : pc::rgbi_of_enhanced(m.enhanced.entries[i]);
                        set_entry(i, uint8_t((old & 7) | ((bl & 0x10) ? 8 : 0)));
                    }
                }
            } else {
                set_entry(16, bl);
            }
        }
    } else if (bh == 1) {
        // Colour set 0 (green, red, brown) or 1 (cyan, magenta, white).
        const uint8_t select =
            uint8_t((data[pc::bda_colour_select] & 0xDF) | ((bl & 1) ? 0x20 : 0));
        m.adapter.colour_select = select;
        data[pc::bda_colour_select] = select;
        if ((jr || enhanced) && (mode == 4 || mode == 5)) {
            const uint8_t bright = (select & 0x10) ? 8 : 0;
            const auto& set =
                pc::mode4_palettes[(bl & 1) ? pc::mode4_cyan_set : pc::mode4_green_set];
            for (int i = 1; i < 4; ++i) set_entry(i, uint8_t(set[i - 1] | bright));
        }
    }
    m.run_cpu(m.cost.bios_call);
}

void bios_set_palette_register(uint8_t reg, uint8_t value) {
    pc::Machine::Impl& m = pc::board();
    m.log("bios 1000 %02x %02x", unsigned(reg), unsigned(value));
    if (m.config.kind == pc::Kind::jr) {
        if (reg < 16) m.gate_array.regs[pc::gate_palette + reg] = value & pc::gate_colour_mask;
    } else if (m.config.adapter == pc::Adapter::enhanced) {
        if (reg < 16) m.enhanced.entries[reg] = value & pc::enhanced_value_mask;
        if (reg == 0x11) m.enhanced.entries[pc::enhanced_border] = value & pc::enhanced_value_mask;
    }
    // The colour adapter's BIOS has no such function: nothing changes.
    m.run_cpu(m.cost.bios_call);
}

void bios_set_blink(uint8_t bl) {
    pc::Machine::Impl& m = pc::board();
    m.log("bios 1003 %02x", unsigned(bl));
    if (m.config.kind == pc::Kind::jr) {
        uint8_t& mode2 = m.gate_array.regs[pc::gate_mode_control_2];
        mode2 = uint8_t((mode2 & ~pc::gate_blink) | ((bl & 1) ? pc::gate_blink : 0));
    } else if (m.config.adapter == pc::Adapter::enhanced) {
        m.enhanced.blink = (bl & 1) != 0;
    }
    m.run_cpu(m.cost.bios_call);
}

}  // namespace platform

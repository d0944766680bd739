// SPDX-License-Identifier: MIT
// The display renderer: video memory and adapter registers to an RGB image.
//
// What each BIOS mode shows:
//   0-3   text, 40 or 80 columns of 8-pixel cells; R6 rows of R9+1 scanlines,
//         a cell's scanline s showing row s of its glyph (blank beyond 8)
//   4, 5  320 x 200, 2 bits a pixel, two banks of 0x2000 (even lines first)
//   6     640 x 200, 1 bit a pixel, the same two banks
//   9     320 x 200, 4 bits a pixel, four banks of 0x2000 (the 32 KB page)
// Anything else shows a black 320 x 200 screen.
#include "platform/pc/display.h"

#include <algorithm>

#include "platform/pc/font8x8.h"

namespace pc {
namespace {

// Mode control 0x3D8 and colour select 0x3D9 bits.
constexpr uint8_t mode_control_third_set = 0x04;  // "black and white": cyan-red-white
constexpr uint8_t mode_control_blink = 0x20;
constexpr uint8_t colour_select_intensity = 0x10;
constexpr uint8_t colour_select_cyan_set = 0x20;

// CRT controller registers.
constexpr int crtc_vertical_displayed = 6;
constexpr int crtc_max_scanline = 9;

// Blinking characters change at every other step of the cursor's blink.
constexpr uint64_t char_blink_frames = 2 * cursor_blink_frames;
constexpr int cursor_first_scanline = 6;
constexpr int cursor_last_scanline = 7;

constexpr int screen_lines = 200;

struct Canvas {
    Image image;
    Canvas(int width, int height) {
        image.width = width;
        image.height = height;
        image.rgb.assign(size_t(width) * size_t(height) * 3, 0);
    }
    void set(int x, int y, uint32_t rgb) {
        uint8_t* p = &image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
        p[0] = uint8_t(rgb >> 16);
        p[1] = uint8_t(rgb >> 8);
        p[2] = uint8_t(rgb);
    }
};

uint8_t vram_byte(const DisplayState& d, size_t offset) {
    return offset < d.vram.size() ? d.vram[offset] : 0;
}

// A palette register holds an RGBI colour: the gate array's 4 bits as they
// are, the enhanced adapter's 200-line form with intensity in bit 4.
uint32_t palette_colour(uint8_t reg_value) {
    uint8_t index = (reg_value & 0x07) | ((reg_value & 0x18) ? 0x08 : 0);
    return rgbi_colours[index];
}

// An RGBI colour number as the adapter shows it: through the palette
// registers when the machine has them.
uint32_t shown_colour(const DisplayState& d, uint8_t colour) {
    colour &= 0x0F;
    if (d.palette_regs_active) return palette_colour(d.palette_regs[colour]);
    return rgbi_colours[colour];
}

bool phase_on(uint64_t now_ticks, uint64_t period_frames) {
    return (now_ticks / master_per_frame / period_frames) % 2 == 0;
}

uint8_t glyph_row(uint8_t code, int row) {
    return font8x8[size_t(code) * 8 + size_t(row)];
}

Image render_text(const DisplayState& d, int columns, uint16_t cursor_location,
                  uint64_t now_ticks) {
    Canvas canvas(columns * 8, screen_lines);
    const int rows = d.crtc[crtc_vertical_displayed];
    const int cell_height = (d.crtc[crtc_max_scanline] & 0x1F) + 1;
    const bool blink = d.palette_regs_active ? d.blink : (d.mode_control & mode_control_blink);
    const bool blink_shown = phase_on(now_ticks, char_blink_frames);
    const bool cursor_shown = phase_on(now_ticks, cursor_blink_frames);

    for (int line = 0; line < screen_lines; ++line) {
        const int row = line / cell_height;
        const int scanline = line % cell_height;
        if (row >= rows) break;
        for (int column = 0; column < columns; ++column) {
            const int cell = row * columns + column;
            const uint8_t code = vram_byte(d, size_t(cell) * 2);
            const uint8_t attribute = vram_byte(d, size_t(cell) * 2 + 1);
            uint8_t background = attribute >> 4;
            bool hidden = false;
            if (blink) {
                background &= 0x07;
                hidden = (attribute & 0x80) && !blink_shown;
            }
            uint8_t bits = scanline < 8 && !hidden ? glyph_row(code, scanline) : 0;
            if (cursor_shown && cell == cursor_location && scanline >= cursor_first_scanline &&
                scanline <= cursor_last_scanline)
                bits = 0xFF;
            const uint32_t fg = shown_colour(d, attribute & 0x0F);
            const uint32_t bg = shown_colour(d, background);
            for (int x = 0; x < 8; ++x)
                canvas.set(column * 8 + x, line, (bits & (0x80 >> x)) ? fg : bg);
        }
    }
    return std::move(canvas.image);
}

// Offset of screen line L in the banked graphics layouts.
size_t two_bank_line(int line) {
    return size_t(line & 1) * 0x2000 + size_t(line >> 1) * 80;
}
size_t four_bank_line(int line) {
    return size_t(line & 3) * 0x2000 + size_t(line >> 2) * 160;
}

Image render_four_colour(const DisplayState& d) {
    std::array<uint32_t, 4> colours{};
    if (d.palette_regs_active) {
        for (int v = 0; v < 4; ++v) colours[v] = palette_colour(d.palette_regs[v]);
    } else {
        const uint8_t select = d.colour_select;
        int palette = mode4_green_set;
        if (d.mode_control & mode_control_third_set)
            palette = mode4_third_set;
        else if (select & colour_select_cyan_set)
            palette = mode4_cyan_set;
        if (select & colour_select_intensity) palette += mode4_bright;
        colours[0] = rgbi_colours[select & 0x0F];
        for (int v = 1; v < 4; ++v) colours[v] = rgbi_colours[mode4_palettes[palette][v - 1]];
    }
    Canvas canvas(320, screen_lines);
    for (int line = 0; line < screen_lines; ++line) {
        const size_t start = two_bank_line(line);
        for (int x = 0; x < 320; ++x) {
            const uint8_t byte = vram_byte(d, start + size_t(x >> 2));
            canvas.set(x, line, colours[(byte >> (6 - 2 * (x & 3))) & 3]);
        }
    }
    return std::move(canvas.image);
}

Image render_two_colour(const DisplayState& d) {
    const uint32_t off = d.palette_regs_active ? palette_colour(d.palette_regs[0]) : 0;
    const uint32_t on = d.palette_regs_active ? palette_colour(d.palette_regs[1])
                                              : rgbi_colours[d.colour_select & 0x0F];
    Canvas canvas(640, screen_lines);
    for (int line = 0; line < screen_lines; ++line) {
        const size_t start = two_bank_line(line);
        for (int x = 0; x < 640; ++x) {
            const uint8_t byte = vram_byte(d, start + size_t(x >> 3));
            canvas.set(x, line, (byte & (0x80 >> (x & 7))) ? on : off);
        }
    }
    return std::move(canvas.image);
}

Image render_sixteen_colour(const DisplayState& d) {
    Canvas canvas(320, screen_lines);
    for (int line = 0; line < screen_lines; ++line) {
        const size_t start = four_bank_line(line);
        for (int x = 0; x < 320; ++x) {
            const uint8_t byte = vram_byte(d, start + size_t(x >> 1));
            canvas.set(x, line, shown_colour(d, (x & 1) ? byte & 0x0F : byte >> 4));
        }
    }
    return std::move(canvas.image);
}

}  // namespace

void display_registers(const DisplayState& d, std::vector<uint8_t>& out) {
    out.clear();
    out.push_back(d.bios_mode);
    out.push_back(d.mode_control);
    out.push_back(d.colour_select);
    out.insert(out.end(), d.crtc.begin(), d.crtc.end());
    out.insert(out.end(), d.palette_regs.begin(), d.palette_regs.end());
    out.push_back(uint8_t(d.palette_regs_active | d.blink << 1));
}

Image render_display(const DisplayState& display, uint16_t cursor_location, uint64_t now_ticks) {
    switch (display.bios_mode) {
        case 0:
        case 1:
            return render_text(display, 40, cursor_location, now_ticks);
        case 2:
        case 3:
            return render_text(display, 80, cursor_location, now_ticks);
        case 4:
        case 5:
            return render_four_colour(display);
        case 6:
            return render_two_colour(display);
        case 9:
            return render_sixteen_colour(display);
        default:
            return std::move(Canvas(320, screen_lines).image);
    }
}

Image render_display(const Machine& machine) {
    return render_display(machine.display(), machine.cursor_location(), machine.now());
}

}  // namespace pc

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
#include <array>
#include <cstring>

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

// The image drawn into, its storage kept from frame to frame: a line is
// written left to right, three bytes a pixel.
struct Canvas {
    Image& image;
    Canvas(Image& into, int width, int height) : image(into) {
        image.width = width;
        image.height = height;
        image.rgb.resize(size_t(width) * size_t(height) * 3);
    }
    uint8_t* line(int y) { return &image.rgb[size_t(y) * size_t(image.width) * 3]; }
    void clear_from(int y) {
        std::fill(image.rgb.begin() + std::ptrdiff_t(size_t(y) * size_t(image.width) * 3),
                  image.rgb.end(), uint8_t(0));
    }
};

void put(uint8_t*& p, uint32_t rgb) {
    p[0] = uint8_t(rgb >> 16);
    p[1] = uint8_t(rgb >> 8);
    p[2] = uint8_t(rgb);
    p += 3;
}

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

void render_text(const DisplayState& d, int columns, uint16_t cursor_location, uint64_t now_ticks,
                 Image& into) {
    Canvas canvas(into, columns * 8, screen_lines);
    const int rows = d.crtc[crtc_vertical_displayed];
    const int cell_height = (d.crtc[crtc_max_scanline] & 0x1F) + 1;
    const bool blink = d.palette_regs_active ? d.blink : (d.mode_control & mode_control_blink);
    const bool blink_shown = phase_on(now_ticks, char_blink_frames);
    const bool cursor_shown = phase_on(now_ticks, cursor_blink_frames);

    int line = 0;
    for (; line < screen_lines; ++line) {
        const int row = line / cell_height;
        const int scanline = line % cell_height;
        if (row >= rows) break;
        uint8_t* out = canvas.line(line);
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
            for (int x = 0; x < 8; ++x) put(out, (bits & (0x80 >> x)) ? fg : bg);
        }
    }
    canvas.clear_from(line);
}

// Offset of screen line L in the banked graphics layouts.
size_t two_bank_line(int line) {
    return size_t(line & 1) * 0x2000 + size_t(line >> 1) * 80;
}
size_t four_bank_line(int line) {
    return size_t(line & 3) * 0x2000 + size_t(line >> 2) * 160;
}

// A graphics mode of Bits bits a pixel, the leftmost pixel in a byte's high
// bits: each of the 256 byte values is looked up once as its run of pixels,
// and a line is its bytes' runs one after the other.
template <int Bits>
void render_packed(const DisplayState& d, const uint32_t* colours, int width,
                   size_t (*line_offset)(int), Image& into) {
    constexpr int pixels_per_byte = 8 / Bits;
    constexpr int run_bytes = pixels_per_byte * 3;
    constexpr uint8_t mask = (1 << Bits) - 1;
    std::array<uint8_t, 256 * run_bytes> runs;
    for (int value = 0; value < 256; ++value) {
        uint8_t* run = &runs[size_t(value) * run_bytes];
        for (int i = 0; i < pixels_per_byte; ++i)
            put(run, colours[(value >> (8 - Bits * (i + 1))) & mask]);
    }
    Canvas canvas(into, width, screen_lines);
    const size_t line_bytes = size_t(width / pixels_per_byte);
    for (int line = 0; line < screen_lines; ++line) {
        const size_t start = line_offset(line);
        uint8_t* out = canvas.line(line);
        for (size_t i = 0; i < line_bytes; ++i, out += run_bytes)
            std::memcpy(out, &runs[size_t(vram_byte(d, start + i)) * run_bytes], run_bytes);
    }
}

void render_four_colour(const DisplayState& d, Image& into) {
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
    render_packed<2>(d, colours.data(), 320, two_bank_line, into);
}

void render_two_colour(const DisplayState& d, Image& into) {
    const uint32_t off = d.palette_regs_active ? palette_colour(d.palette_regs[0]) : 0;
    const uint32_t on = d.palette_regs_active ? palette_colour(d.palette_regs[1])
                                              : rgbi_colours[d.colour_select & 0x0F];
    const uint32_t colours[2] = {off, on};
    render_packed<1>(d, colours, 640, two_bank_line, into);
}

void render_sixteen_colour(const DisplayState& d, Image& into) {
    uint32_t colours[16];
    for (int c = 0; c < 16; ++c) colours[c] = shown_colour(d, uint8_t(c));
    render_packed<4>(d, colours, 320, four_bank_line, into);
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

void display_key(const DisplayState& d, uint64_t now_ticks, std::vector<uint8_t>& out) {
    display_registers(d, out);
    if (d.bios_mode <= 3) {
        const uint64_t step = now_ticks / (master_per_frame * cursor_blink_frames);
        for (int shift = 0; shift < 64; shift += 8) out.push_back(uint8_t(step >> shift));
    }
    out.insert(out.end(), d.vram.begin(), d.vram.end());
}

void render_display(const DisplayState& display, uint16_t cursor_location, uint64_t now_ticks,
                    Image& into) {
    switch (display.bios_mode) {
        case 0:
        case 1:
            return render_text(display, 40, cursor_location, now_ticks, into);
        case 2:
        case 3:
            return render_text(display, 80, cursor_location, now_ticks, into);
        case 4:
        case 5:
            return render_four_colour(display, into);
        case 6:
            return render_two_colour(display, into);
        case 9:
            return render_sixteen_colour(display, into);
        default:
            Canvas(into, 320, screen_lines).clear_from(0);
    }
}

Image render_display(const DisplayState& display, uint16_t cursor_location, uint64_t now_ticks) {
    Image image;
    render_display(display, cursor_location, now_ticks, image);
    return image;
}

Image render_display(const Machine& machine) {
    return render_display(machine.display(), machine.cursor_location(), machine.now());
}

}  // namespace pc
